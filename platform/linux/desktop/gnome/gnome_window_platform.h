// SPDX-License-Identifier: MIT
#pragma once
#include "wayland_compositor.h"

namespace platform {

// focusback's platform on GNOME Shell, through our Shell extension; nothing
// when the extension's bus name is absent or owned by another process than
// the compositor.
std::optional<WindowPlatform> openGnomeWindowPlatform(const WaylandCompositor& compositor, Deadline deadline);

}  // namespace platform
