// SPDX-License-Identifier: MIT
#pragma once
// Everything focusback asks of the platform, opened once by whichever backend
// the build selected.
#include <memory>

#include "run_loop.h"
#include "running_applications.h"
#include "version_gate.h"
#include "window_list.h"

namespace platform {

struct WindowPlatform {
    std::unique_ptr<VersionGate> version;
    std::unique_ptr<WindowList> windows;
    std::unique_ptr<RunningApplications> applications;
    std::unique_ptr<RunLoop> runLoop;
};

// Cheap and silent: no connection is made until the first query, so a run
// that stops at its command line never touches the window server.
WindowPlatform openWindowPlatform();

}  // namespace platform
