// SPDX-License-Identifier: MIT
#pragma once
#include "window_platform.h"

namespace platform {

// focusback's platform on an X11 desktop; connects on the first query.
WindowPlatform openXcbWindowPlatform();

}  // namespace platform
