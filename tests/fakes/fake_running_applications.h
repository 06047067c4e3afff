// SPDX-License-Identifier: MIT
#pragma once
// A scriptable application registry. Each application is described by a
// value; every question asked of a handle is counted, by name.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journal.h"
#include "running_applications.h"

namespace fakes {

struct FakeApplicationInfo {
    std::optional<std::string> bundlePath;
    std::optional<std::string> localizedName;
    std::optional<std::string> bundleIdentifier;
    std::int64_t activationPolicy = 0;
};

class FakeRunningApplications final : public platform::RunningApplications {
public:
    std::map<std::int32_t, FakeApplicationInfo> applications;
    std::map<std::string, int> questions;  // "lookup", "bundlePath", "activate", ...
    std::vector<platform::ActivationOptions> activations;
    std::vector<std::optional<platform::WindowNumber>> activatedWindows;
    // Pid of the front-most application, or none; may change with each read.
    std::function<std::optional<std::int32_t>()> frontmostPid = [] { return std::nullopt; };
    std::function<void()> onActivate = [] {};
    Journal* journal = nullptr;

    std::unique_ptr<platform::RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t pid) override {
        ++questions["lookup"];
        note(journal, "lookup " + std::to_string(pid));
        if (!applications.count(pid)) return nullptr;
        return std::make_unique<Handle>(*this, pid);
    }

    std::unique_ptr<platform::RunningApplication> frontmostApplication() override {
        ++questions["frontmostApplication"];
        note(journal, "frontmost");
        const auto pid = frontmostPid();
        if (!pid) return nullptr;
        return std::make_unique<Handle>(*this, *pid);
    }

private:
    class Handle final : public platform::RunningApplication {
    public:
        Handle(FakeRunningApplications& owner, std::int32_t pid) : owner_(owner), pid_(pid) {}
        std::optional<std::string> bundlePath() const override { return ask("bundlePath").bundlePath; }
        std::optional<std::string> localizedName() const override { return ask("localizedName").localizedName; }
        std::optional<std::string> bundleIdentifier() const override {
            return ask("bundleIdentifier").bundleIdentifier;
        }
        std::int64_t activationPolicy() const override { return ask("activationPolicy").activationPolicy; }
        std::int32_t processIdentifier() const override {
            ++owner_.questions["processIdentifier"];
            note(owner_.journal, "pid of " + std::to_string(pid_));
            return pid_;
        }
        bool activateWithOptions(platform::ActivationOptions options,
                                 std::optional<platform::WindowNumber> window) override {
            ++owner_.questions["activate"];
            note(owner_.journal, "activate " + std::to_string(pid_) + " options " + std::to_string(options));
            owner_.activations.push_back(options);
            owner_.activatedWindows.push_back(window);
            owner_.onActivate();
            return true;
        }

    private:
        const FakeApplicationInfo& ask(const std::string& question) const {
            ++owner_.questions[question];
            note(owner_.journal, question + " of " + std::to_string(pid_));
            static const FakeApplicationInfo unknown;
            const auto found = owner_.applications.find(pid_);
            return found == owner_.applications.end() ? unknown : found->second;
        }
        FakeRunningApplications& owner_;
        std::int32_t pid_;
    };
};

}  // namespace fakes
