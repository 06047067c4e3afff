// SPDX-License-Identifier: MIT
#pragma once
// focusback's platform on an X11 desktop with EWMH.
#include <optional>

#include "run_loop.h"
#include "window_platform.h"

namespace platform {

// The X server of DISPLAY, connected to and its snapshot started by
// `deadline`; nothing when it cannot be reached in time or is XWayland,
// which shows a Wayland session's X clients alone.
std::optional<WindowPlatform> openXcbWindowPlatform(MonotonicClock::time_point deadline);

}  // namespace platform
