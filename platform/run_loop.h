#pragma once
// Time and waiting: a monotonic clock, and the current thread's run loop,
// which processes the platform's events while it waits.
#include <chrono>

namespace platform {

using MonotonicClock = std::chrono::steady_clock;

class RunLoop {
public:
    virtual ~RunLoop() = default;
    virtual MonotonicClock::time_point now() const = 0;
    // Runs the loop until about `date`; it may return earlier or later.
    virtual void runUntil(MonotonicClock::time_point date) = 0;
};

}  // namespace platform
