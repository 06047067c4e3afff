// SPDX-License-Identifier: MIT
#pragma once
// focusback's platform over one desktop session: the window list, the
// running applications and the run loop all ask the same session.
#include <functional>
#include <memory>

#include "desktop_session.h"
#include "window_platform.h"

namespace platform {

// Connects the run's session by `deadline`; never null, since "no desktop"
// is a session too.
using DesktopConnect = std::function<std::unique_ptr<DesktopSession>(Deadline deadline)>;

// `connect` runs once, on the first query that needs the desktop, so that a
// run that ends at its command line asks no server anything; it gets the
// run's wait limit when one is set, else kConfirmationWait from then.
WindowPlatform desktopWindowPlatform(DesktopConnect connect);

}  // namespace platform
