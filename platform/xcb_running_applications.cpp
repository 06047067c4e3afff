#include "xcb_running_applications.h"

#include <cerrno>
#include <csignal>

namespace platform {
namespace {

bool isAlive(std::int32_t pid) {
    return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

class XcbApplication final : public RunningApplication {
public:
    XcbApplication(std::shared_ptr<XcbDesktop> desktop, std::int32_t pid) : desktop_(std::move(desktop)), pid_(pid) {}

    // X11 has no bundles, and names come with the application registry.
    std::optional<std::string> bundlePath() const override { return std::nullopt; }
    std::optional<std::string> localizedName() const override { return std::nullopt; }
    std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }

    std::int64_t activationPolicy() const override { return std::int64_t(desktop_->activationPolicyOf(pid_)); }
    std::int32_t processIdentifier() const override { return pid_; }

    // X11 activates windows: the one that made this application the choice,
    // a skip-taskbar dialog over its parent included. There are no options:
    // the window manager decides.
    bool activateWithOptions(ActivationOptions, std::optional<WindowNumber> window) override {
        return window && *window <= 0xFFFFFFFFu && desktop_->activate(std::uint32_t(*window));
    }

private:
    std::shared_ptr<XcbDesktop> desktop_;
    std::int32_t pid_;
};

}  // namespace

std::unique_ptr<RunningApplication> XcbRunningApplications::runningApplicationWithProcessIdentifier(std::int32_t pid) {
    if (!isAlive(pid)) return nullptr;
    return std::make_unique<XcbApplication>(desktop_, pid);
}

std::unique_ptr<RunningApplication> XcbRunningApplications::frontmostApplication() {
    const auto pid = desktop_->frontmostOwner();
    return pid ? runningApplicationWithProcessIdentifier(*pid) : nullptr;
}

}  // namespace platform
