// SPDX-License-Identifier: MIT
#pragma once
// One connection to the X server, and the questions the focusback backend
// asks of it, all answered from one snapshot of the desktop taken per run;
// only the front-most application is read afresh. No wait passes the run's
// limit; every failure reads as "nothing there".
#include <cstdint>
#include <memory>
#include <optional>

#include "ewmh_window_rules.h"
#include "run_loop.h"
#include "window_list.h"

namespace platform {

class XcbDesktop {
public:
    // Connects by `limit` and starts the run's snapshot, with the check that
    // the server is not XWayland in the same round trips; null when the
    // server cannot be reached in time, fails, or is XWayland.
    static std::unique_ptr<XcbDesktop> open(MonotonicClock::time_point limit);
    ~XcbDesktop();
    XcbDesktop(const XcbDesktop&) = delete;
    XcbDesktop& operator=(const XcbDesktop&) = delete;

    void setWaitLimit(MonotonicClock::time_point limit);

    // False once the X server has failed.
    bool beginSnapshot();
    // The snapshot's next on-screen window front to back (managed windows in
    // their frames' stacking order; the root's mapped children without a
    // window manager), read in batches only as far as asked.
    std::optional<ListedWindow> nextWindow();
    // From the windows the snapshot holds for `pid`.
    ActivationPolicy activationPolicyOf(std::int32_t pid);

    // Asks the window manager to activate `window`, as a tool acting for the
    // user; the focus events of `window` wake waitForFocusChange().
    bool activate(std::uint32_t window);
    // The owner of the active window, or of the input focus's without a
    // window manager (see ewmh::frontWindow).
    std::optional<std::int32_t> frontmostOwner();
    // Serves the connection until `date`, or until a focus change arrives.
    void waitForFocusChange(MonotonicClock::time_point date);

private:
    XcbDesktop();
    struct RunState;
    RunState* runState();  // the connection, snapshot and activation; null once the X server has failed
    std::unique_ptr<RunState> state_;
    MonotonicClock::time_point limit_;
};

}  // namespace platform
