// SPDX-License-Identifier: MIT
#pragma once
// Time and waiting: a monotonic clock, and the current thread's run loop,
// which processes the platform's events while it waits.
#include <chrono>

namespace platform {

using MonotonicClock = std::chrono::steady_clock;
// A moment by which a wait gives up.
using Deadline = MonotonicClock::time_point;

class RunLoop {
public:
    virtual ~RunLoop() = default;
    virtual MonotonicClock::time_point now() const = 0;
    // Runs the loop until about `date`; it may return later. A backend that
    // learns of what can change the front-most application (a focus event)
    // returns as soon as it does, so that the caller can look again at once.
    virtual void runUntil(MonotonicClock::time_point date) = 0;
    // From now on, no platform query waits past `limit`: one that is not
    // answered by then reads as nothing (an empty list, no application). The
    // caller moves it as its run goes on; the last call holds.
    virtual void boundWaitsBy(MonotonicClock::time_point limit) = 0;
};

}  // namespace platform
