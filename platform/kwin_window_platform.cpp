// SPDX-License-Identifier: MIT
#include "kwin_window_platform.h"

namespace platform {

std::optional<WindowPlatform> openKwinWindowPlatform(const WaylandCompositor&, Deadline) {
    return std::nullopt;
}

}  // namespace platform
