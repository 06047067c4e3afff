// SPDX-License-Identifier: MIT
#pragma once
// Everything focusback asks of the platform, opened once by whichever backend
// the build selected.
#include <chrono>
#include <memory>

#include "run_loop.h"
#include "running_applications.h"
#include "version_gate.h"
#include "window_list.h"

namespace platform {

// How long a run waits to see the activated application come to the front;
// a backend bounds its own waits by it until the run sets a limit.
inline constexpr std::chrono::milliseconds kConfirmationWait{800};

// The system version from which activation is cooperative: the active
// application yields to the one asked for (macOS 14), as the Linux desktops' is.
inline constexpr OperatingSystemVersion kCooperativeActivationSince{14, 0, 0};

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
