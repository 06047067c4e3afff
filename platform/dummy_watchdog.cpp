// SPDX-License-Identifier: MIT
// The watchdog where no call can block without bound: on macOS the window
// list, AppKit and the run loop slices all return on their own, and the
// confirmation wait is bounded by its deadline, so nothing is armed (and no
// SIGALRM disposition of the caller's is touched).
#include "watchdog.h"

namespace platform {

void armWatchdog(std::chrono::seconds, int) {}

}  // namespace platform
