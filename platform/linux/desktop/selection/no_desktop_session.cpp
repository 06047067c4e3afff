// SPDX-License-Identifier: MIT
#include "no_desktop_session.h"

#include "posix_poll.h"

namespace platform {
namespace {

class NoDesktopSession final : public DesktopSession {
public:
    std::unique_ptr<WindowCursor> openSnapshot() override { return nullptr; }
    ActivationPolicy activationPolicyOf(std::int32_t) override { return ActivationPolicy::prohibited; }
    bool activate(std::int32_t, std::optional<WindowNumber>) override { return false; }
    std::optional<std::int32_t> frontmostPid() override { return std::nullopt; }
    void waitUntil(MonotonicClock::time_point date) override { sleepUntil(date); }
    void boundWaitsBy(MonotonicClock::time_point) override {}
};

}  // namespace

std::unique_ptr<DesktopSession> noDesktopSession() {
    return std::make_unique<NoDesktopSession>();
}

}  // namespace platform
