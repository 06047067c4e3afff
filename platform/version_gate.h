// SPDX-License-Identifier: MIT
#pragma once
// "Is the running system at least version X?", the gate both programs use to
// pick features that only newer systems have.
#include <compare>

namespace platform {

struct OperatingSystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    auto operator<=>(const OperatingSystemVersion&) const = default;
};

class VersionGate {
public:
    virtual ~VersionGate() = default;
    virtual bool isAtLeast(const OperatingSystemVersion& version) const = 0;
};

// For backends that are not the system the gate speaks of: they answer as the
// system version whose features they provide.
class EquivalentVersionGate final : public VersionGate {
public:
    explicit EquivalentVersionGate(OperatingSystemVersion equivalent) : equivalent_(equivalent) {}
    bool isAtLeast(const OperatingSystemVersion& version) const override { return equivalent_ >= version; }

private:
    OperatingSystemVersion equivalent_;
};

}  // namespace platform
