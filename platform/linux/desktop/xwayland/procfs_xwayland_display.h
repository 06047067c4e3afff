// SPDX-License-Identifier: MIT
#pragma once
// The X display of a compositor's own XWayland, found from the kernel's
// facts rather than from DISPLAY, which a caller may lack or have stale: the
// compositor runs XWayland as its child with the display in its command line
// ("Xwayland :N ..."), and the display's socket is held by one of them.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The display number an XWayland command line (NUL-separated, as
// /proc/PID/cmdline gives it) names; nothing for another program's.
std::optional<int> xwaylandDisplayInCommandLine(std::string_view commandLine);

// The process's parent, from /proc/PID/stat.
std::optional<pid_t> parentOf(pid_t pid);

// ":N" for the XWayland that a child of one of `compositor` runs, when its
// socket /tmp/.X11-unix/XN is held by that XWayland or by the compositor;
// else for the X socket that one of `compositor` holds itself.
std::optional<std::string> compositorXwaylandDisplay(const std::vector<pid_t>& compositor);

}  // namespace platform
