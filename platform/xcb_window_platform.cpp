// focusback's platform on an X11 desktop: one lazily opened X connection
// behind the window list, the running applications and the run loop.
#include "xcb_window_platform.h"

#include "xcb_desktop.h"
#include "xcb_running_applications.h"

namespace platform {
namespace {

class XcbWindowCursor final : public WindowCursor {
public:
    explicit XcbWindowCursor(std::shared_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}
    std::optional<ListedWindow> next() override { return desktop_->nextWindow(); }

private:
    std::shared_ptr<XcbDesktop> desktop_;
};

class XcbWindowList final : public WindowList {
public:
    explicit XcbWindowList(std::shared_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}
    // The X11 list is always of on-screen windows without the desktop's own.
    std::unique_ptr<WindowCursor> copyWindowInfo(CGWindowListOption, CGWindowID) override {
        if (!desktop_->beginSnapshot()) return nullptr;
        return std::make_unique<XcbWindowCursor>(desktop_);
    }

private:
    std::shared_ptr<XcbDesktop> desktop_;
};

class XcbRunLoop final : public RunLoop {
public:
    explicit XcbRunLoop(std::shared_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}
    MonotonicClock::time_point now() const override { return MonotonicClock::now(); }
    // Serves the X connection until `date`, or until the focus moves.
    void runUntil(MonotonicClock::time_point date) override { desktop_->waitForFocusChange(date); }
    void boundWaitsBy(MonotonicClock::time_point limit) override { desktop_->setWaitLimit(limit); }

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
