// SPDX-License-Identifier: MIT
#pragma once
#include <optional>

#include "posix_unix_socket.h"

namespace platform {

// Whether the X server of DISPLAY is XWayland, which shows only the X
// clients of a Wayland session: its RandR outputs are named "XWAYLAND…".
// Nothing when the server cannot be asked before `deadline`.
std::optional<bool> isXWaylandServer(Deadline deadline);

}  // namespace platform
