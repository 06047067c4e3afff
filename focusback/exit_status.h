// SPDX-License-Identifier: MIT
#pragma once

namespace focusback {

// Every way a run ends; the caller reads nothing else.
enum ExitStatus : int {
    kActivated = 0,         // the chosen application was seen front-most in time
    kNothingActivated = 1,  // no window qualified, or the wait ran out
    kOwnWindowInFront = 2,  // the chosen application is the given pid's; nothing was activated
    kUsage = 64,            // EX_USAGE: not exactly one argument, or not a pid text
};

}  // namespace focusback
