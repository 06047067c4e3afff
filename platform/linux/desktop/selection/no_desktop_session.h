// SPDX-License-Identifier: MIT
#pragma once
#include <memory>

#include "desktop_session.h"

namespace platform {

// A desktop with no window and no application, for a session whose desktop
// focusback cannot see whole: every run ends with status 1 at once and
// activates nothing. Chosen only when no real interface matched.
std::unique_ptr<DesktopSession> noDesktopSession();

}  // namespace platform
