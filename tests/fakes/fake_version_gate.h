// SPDX-License-Identifier: MIT
#pragma once
#include <vector>

#include "version_gate.h"

namespace fakes {

class FakeVersionGate final : public platform::VersionGate {
public:
    explicit FakeVersionGate(platform::OperatingSystemVersion running) : running(running) {}
    platform::OperatingSystemVersion running;
    mutable std::vector<platform::OperatingSystemVersion> asked;

    bool isAtLeast(const platform::OperatingSystemVersion& version) const override {
        asked.push_back(version);
        return running >= version;
    }
};

}  // namespace fakes
