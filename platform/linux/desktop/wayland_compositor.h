// SPDX-License-Identifier: MIT
#pragma once
// The Wayland compositor focusback's session runs under, found by the pid
// behind its socket. A desktop interface is used only when its server is
// this same process.
#include <sys/types.h>

#include <optional>
#include <string>

#include "desktop_session.h"
#include "posix_unix_socket.h"

namespace platform {

struct WaylandCompositor {
    pid_t pid = 0;
    std::string socketPath;
};

// Connects to one desktop interface when its server is `compositor`; null
// when it is absent, served by another process, or silent until `deadline`.
using WaylandDesktopConnect = std::unique_ptr<DesktopSession> (*)(const WaylandCompositor& compositor,
                                                                  Deadline deadline);

}  // namespace platform
