// SPDX-License-Identifier: MIT
#pragma once
// The Wayland compositor focusback's session runs under, found by the pid
// behind its socket. A desktop interface is used only when its server is
// this same process.
#include <sys/types.h>

#include <optional>
#include <string>

#include "posix_unix_socket.h"
#include "window_platform.h"

namespace platform {

struct WaylandCompositor {
    pid_t pid = 0;
    std::string socketPath;
};

// Connects to one desktop interface when its server is `compositor`; nothing
// when it is absent, served by another process, or silent until `deadline`.
using WaylandDesktopConnect = std::optional<WindowPlatform> (*)(const WaylandCompositor& compositor, Deadline deadline);

}  // namespace platform
