// SPDX-License-Identifier: MIT
#pragma once
#include "wayland_compositor.h"

namespace platform {

// focusback's session on sway, through its IPC socket, when sway is the
// compositor: the socket of SWAYSOCK (or I3SOCK, or sway's own default
// path for that compositor's pid) must be served by the compositor's pid.
std::unique_ptr<DesktopSession> connectSwayDesktop(const WaylandCompositor& compositor, Deadline deadline);

}  // namespace platform
