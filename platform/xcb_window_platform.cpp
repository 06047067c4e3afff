// focusback's platform on an X11 desktop: one lazily opened X connection
// behind the window list, the running applications and the run loop.
#include <poll.h>

#include <chrono>

#include "xcb_window_platform.h"
#include "xcb_desktop.h"
#include "xcb_running_applications.h"

namespace platform {
namespace {

class XcbWindowList final : public WindowList {
public:
    explicit XcbWindowList(std::shared_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}
    // The X11 list is always of on-screen windows without the desktop's own.
    std::unique_ptr<WindowCursor> copyWindowInfo(CGWindowListOption, CGWindowID) override {
        return std::make_unique<WholeListCursor>(ewmh::windowInfoList(desktop_->topLevelWindows()));
    }

private:
    std::shared_ptr<XcbDesktop> desktop_;
};

class XcbRunLoop final : public RunLoop {
public:
    explicit XcbRunLoop(std::shared_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }

    // Serves the X connection until `date`, waking for its events.
    void runUntil(MonotonicClock::time_point date) override {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(date - MonotonicClock::now()).count();
            if (left <= 0) return;
            if (!desktop_->waitForEvents(int(left))) poll(nullptr, 0, int(left));
        }
    }

    void boundWaitsBy(MonotonicClock::time_point) override {}

private:
    std::shared_ptr<XcbDesktop> desktop_;
};

}  // namespace

WindowPlatform openXcbWindowPlatform() {
    auto desktop = std::make_shared<XcbDesktop>();
    return {
        // The EWMH request is the cooperative kind that macOS 14 introduced.
        std::make_unique<EquivalentVersionGate>(OperatingSystemVersion{14, 0, 0}),
        std::make_unique<XcbWindowList>(desktop),
        std::make_unique<XcbRunningApplications>(desktop),
        std::make_unique<XcbRunLoop>(desktop),
    };
}

}  // namespace platform
