// SPDX-License-Identifier: MIT
#pragma once
// focusback's session on an X11 desktop with EWMH.
#include <memory>

#include "desktop_session.h"

namespace platform {

// The X server of DISPLAY, connected to and its snapshot started by
// `limit`, with the check that the server is not XWayland (which shows a
// Wayland session's X clients alone) in the same round trips; null when the
// server cannot be reached in time, fails, or is XWayland.
std::unique_ptr<DesktopSession> connectXcbDesktop(MonotonicClock::time_point limit);

}  // namespace platform
