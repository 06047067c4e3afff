// SPDX-License-Identifier: MIT
#include "no_desktop_window_platform.h"

#include "no_desktop_running_applications.h"
#include "posix_poll.h"

namespace platform {
namespace {

class NoWindows final : public WindowList {
public:
    std::unique_ptr<WindowCursor> copyWindowInfo(WindowListOptions, WindowNumber) override { return nullptr; }
};

class SleepingRunLoop final : public RunLoop {
public:
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    void runUntil(MonotonicClock::time_point date) override { sleepUntil(date); }
    void boundWaitsBy(MonotonicClock::time_point) override {}
};

}  // namespace

WindowPlatform openNoDesktopWindowPlatform() {
    return {
        std::make_unique<EquivalentVersionGate>(kCooperativeActivationSince),
        std::make_unique<NoWindows>(),
        std::make_unique<NoDesktopRunningApplications>(),
        std::make_unique<SleepingRunLoop>(),
    };
}

}  // namespace platform
