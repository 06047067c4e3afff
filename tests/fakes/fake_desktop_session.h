// SPDX-License-Identifier: MIT
#pragma once
// A desktop session that answers from fields and notes what it was asked.
#include <optional>
#include <string>
#include <vector>

#include "desktop_session.h"
#include "journal.h"

namespace fakes {

struct FakeDesktopSession final : platform::DesktopSession {
    std::optional<std::vector<platform::ListedWindow>> windows;  // nullopt: the desktop cannot be asked
    platform::ActivationPolicy policy = platform::ActivationPolicy::regular;
    bool activates = true;
    std::optional<std::int32_t> frontmost;
    std::vector<platform::Deadline> limits;  // each boundWaitsBy()
    Journal journal;

    std::unique_ptr<platform::WindowCursor> openSnapshot() override {
        journal.note("snapshot");
        if (!windows) return nullptr;
        return std::make_unique<platform::ListedWindowsCursor>(*windows);
    }
    platform::ActivationPolicy activationPolicyOf(std::int32_t pid) override {
        journal.note("policy " + std::to_string(pid));
        return policy;
    }
    bool activate(std::int32_t pid, std::optional<platform::WindowNumber> window) override {
        journal.note("activate " + std::to_string(pid) + " " + (window ? std::to_string(*window) : "-"));
        return activates;
    }
    std::optional<std::int32_t> frontmostPid() override {
        journal.note("frontmost");
        return frontmost;
    }
    void waitUntil(platform::MonotonicClock::time_point) override { journal.note("wait"); }
    void boundWaitsBy(platform::MonotonicClock::time_point limit) override {
        journal.note("limit");
        limits.push_back(limit);
    }
};

}  // namespace fakes
