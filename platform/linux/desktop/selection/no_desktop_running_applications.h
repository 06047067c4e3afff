// SPDX-License-Identifier: MIT
#pragma once
// A registry that knows no application, for platforms without one: every
// lookup comes back empty, so callers fall back to what the kernel knows.
#include "running_applications.h"

namespace platform {

class NoDesktopRunningApplications final : public RunningApplications {
public:
    std::unique_ptr<RunningApplication> runningApplicationWithProcessIdentifier(std::int32_t) override {
        return nullptr;
    }
    std::unique_ptr<RunningApplication> frontmostApplication() override { return nullptr; }
};

}  // namespace platform
