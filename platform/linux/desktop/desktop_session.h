// SPDX-License-Identifier: MIT
#pragma once
// What a Linux desktop backend answers for focusback, over whatever the
// desktop speaks (X11, sway's IPC, KWin's scripts, our Shell extension).
// Each backend's connect function gives one, and its methods do the work;
// desktopWindowPlatform() turns the session the selection connects into the
// run's WindowPlatform. A backend implements only this.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "run_loop.h"
#include "running_applications.h"
#include "window_list.h"

namespace platform {

class DesktopSession {
public:
    virtual ~DesktopSession() = default;
    // The run's snapshot of the on-screen windows, front to back; null when
    // the desktop cannot be asked.
    virtual std::unique_ptr<WindowCursor> openSnapshot() = 0;
    // From the windows the snapshot holds for `pid`.
    virtual ActivationPolicy activationPolicyOf(std::int32_t pid) = 0;
    // Asks the desktop to activate `pid`'s target: `window` when the desktop
    // activates windows, or the window its rules pick. False when there is none.
    virtual bool activate(std::int32_t pid, std::optional<WindowNumber> window) = 0;
    // The owner of the focused window, asked afresh.
    virtual std::optional<std::int32_t> frontmostPid() = 0;
    // Waits until `date`, or until the desktop reports what can change the focus.
    virtual void waitUntil(MonotonicClock::time_point date) = 0;
    // No later wait passes `limit` (RunLoop::boundWaitsBy).
    virtual void boundWaitsBy(MonotonicClock::time_point limit) = 0;
};

}  // namespace platform
