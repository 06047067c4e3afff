// SPDX-License-Identifier: MIT
#pragma once
// focusback's platform on an X11 desktop with EWMH.
#include "window_platform.h"

namespace platform {

// Cheap and silent: the X connection is opened at the first query.
WindowPlatform openXcbWindowPlatform();

}  // namespace platform
