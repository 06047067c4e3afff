// SPDX-License-Identifier: MIT
// focusback's platform on an X11 desktop: one X connection behind the
// window list, the running applications and the run loop.
#include "xcb_window_platform.h"

#include "desktop_window_platform.h"
#include "xcb_desktop.h"

namespace platform {
namespace {

class XcbWindowCursor final : public WindowCursor {
public:
    explicit XcbWindowCursor(std::shared_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}
    std::optional<ListedWindow> next() override { return desktop_->nextWindow(); }

private:
    std::shared_ptr<XcbDesktop> desktop_;
};

class XcbSession final : public DesktopSession {
public:
    explicit XcbSession(std::unique_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}

    std::unique_ptr<WindowCursor> openSnapshot() override {
        if (!desktop_->beginSnapshot()) return nullptr;
        return std::make_unique<XcbWindowCursor>(desktop_);
    }
    ActivationPolicy activationPolicyOf(std::int32_t pid) override { return desktop_->activationPolicyOf(pid); }
    // X11 activates windows: the one that made this application the choice,
    // a skip-taskbar dialog over its parent included; the window manager decides.
    bool activate(std::int32_t, std::optional<WindowNumber> window) override {
        return window && *window <= 0xFFFFFFFFu && desktop_->activate(std::uint32_t(*window));
    }
    std::optional<std::int32_t> frontmostPid() override { return desktop_->frontmostOwner(); }
    // Serves the X connection until `date`, or until the focus moves.
    void waitUntil(MonotonicClock::time_point date) override { desktop_->waitForFocusChange(date); }
    void boundWaitsBy(MonotonicClock::time_point limit) override { desktop_->setWaitLimit(limit); }

private:
    std::shared_ptr<XcbDesktop> desktop_;
};

}  // namespace

std::optional<WindowPlatform> openXcbWindowPlatform(MonotonicClock::time_point deadline) {
    auto desktop = XcbDesktop::open(deadline);
    if (!desktop) return std::nullopt;
    return desktopWindowPlatform(std::make_shared<XcbSession>(std::move(desktop)));
}

}  // namespace platform
