// SPDX-License-Identifier: MIT
#pragma once
#include "wayland_compositor.h"

namespace platform {

// focusback's session on KWin, through its scripting interface on the
// session bus, when the owner of org.kde.KWin is the compositor's pid.
std::unique_ptr<DesktopSession> connectKwinDesktop(const WaylandCompositor& compositor, Deadline deadline);

}  // namespace platform
