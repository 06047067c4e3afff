// SPDX-License-Identifier: MIT
// focusback's platform on macOS: the Quartz window list, AppKit and NSRunLoop.
#include "appkit_services.h"
#include "cgwindow_window_list.h"
#include "window_platform.h"

namespace platform {

WindowPlatform openWindowPlatform() {
    return {makeProcessInfoVersionGate(), makeCGWindowList(), makeAppKitRunningApplications(), makeNSRunLoop()};
}

}  // namespace platform
