// SPDX-License-Identifier: MIT
#include "xdg_running_applications.h"

#include "procfs_process_records.h"

namespace platform {
namespace {

class XdgRunningApplication final : public RunningApplication {
public:
    XdgRunningApplication(std::int32_t pid, xdg::Application application)
        : pid_(pid), application_(std::move(application)) {}

    std::optional<std::string> bundlePath() const override { return application_.folder; }
    std::optional<std::string> localizedName() const override { return application_.name; }
    std::optional<std::string> bundleIdentifier() const override { return application_.desktopId; }
    std::int64_t activationPolicy() const override { return std::int64_t(ActivationPolicy::regular); }
    std::int32_t processIdentifier() const override { return pid_; }
    bool activateWithOptions(ActivationOptions, std::optional<WindowNumber>) override { return false; }

private:
    std::int32_t pid_;
    xdg::Application application_;
};

}  // namespace

std::unique_ptr<RunningApplication> XdgRunningApplications::runningApplicationWithProcessIdentifier(std::int32_t pid) {
    if (pid <= 0) return nullptr;
    ProcfsProcessRecords records(root_, pid, serverAppIds_ ? serverAppIds_(pid) : std::nullopt, executableOf_);
    auto application = xdg::identifyApplication(records, registry_);
    if (!application) return nullptr;
    return std::make_unique<XdgRunningApplication>(pid, std::move(*application));
}

}  // namespace platform
