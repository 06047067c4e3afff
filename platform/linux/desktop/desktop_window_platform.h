// SPDX-License-Identifier: MIT
#pragma once
// focusback's platform over one desktop session: the window list, the
// running applications and the run loop all ask the same session.
#include <memory>

#include "desktop_session.h"
#include "window_platform.h"

namespace platform {

WindowPlatform desktopWindowPlatform(std::shared_ptr<DesktopSession> session);

}  // namespace platform
