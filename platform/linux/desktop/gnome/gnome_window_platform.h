// SPDX-License-Identifier: MIT
#pragma once
#include "wayland_compositor.h"

namespace platform {

// focusback's session on GNOME Shell, through our Shell extension; null
// when the extension's bus name is absent or owned by another process than
// the compositor.
std::unique_ptr<DesktopSession> connectGnomeDesktop(const WaylandCompositor& compositor, Deadline deadline);

}  // namespace platform
