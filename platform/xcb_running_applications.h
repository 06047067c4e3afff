#pragma once
// Running applications on an X11 desktop: a process with a pid is running
// while it lives; its kind and its windows come from the window manager.
#include "running_applications.h"
#include "xcb_desktop.h"

namespace platform {

class XcbRunningApplications final : public RunningApplications {
public:
    explicit XcbRunningApplications(std::shared_ptr<XcbDesktop> desktop) : desktop_(std::move(desktop)) {}
    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override;
    std::unique_ptr<RunningApplication> frontmostApplication() override;

private:
    std::shared_ptr<XcbDesktop> desktop_;
};

}  // namespace platform
