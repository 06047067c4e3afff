// SPDX-License-Identifier: MIT
#include "desktop_window_platform.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "fake_desktop_session.h"

namespace {

using fakes::FakeDesktopSession;
using platform::ActivationPolicy;

using namespace std::chrono_literals;

// The session is connected on first use; `connects` holds the deadline of each connect.
struct Opened {
    std::unique_ptr<FakeDesktopSession> connected = std::make_unique<FakeDesktopSession>();
    FakeDesktopSession* session = connected.get();
    std::vector<platform::Deadline> connects;
    platform::WindowPlatform platform = platform::desktopWindowPlatform([this](platform::Deadline deadline) {
        connects.push_back(deadline);
        return std::move(connected);
    });
};

// Only a live process is an application: kill(0, 0) and kill(-1, 0) would
// succeed for the caller's own group and every process it may signal.
TEST(DesktopWindowPlatform, looksUpOnlyLiveProcesses) {
    Opened opened;
    const std::int32_t self = getpid();
    struct Case {
        std::int32_t pid;
        bool found;
    };
    for (const Case& c : {Case{self, true}, Case{0, false}, Case{-1, false}, Case{999999999, false}}) {
        const auto application = opened.platform.applications->runningApplicationWithProcessIdentifier(c.pid);
        EXPECT_EQ(application != nullptr, c.found) << c.pid;
        if (application) {
            EXPECT_EQ(application->processIdentifier(), c.pid);
        }
    }
}

TEST(DesktopWindowPlatform, frontmostIsTheSessionsLiveFocusedPid) {
    Opened opened;
    EXPECT_EQ(opened.platform.applications->frontmostApplication(), nullptr);
    opened.session->frontmost = 999999999;  // the focused window's owner is gone
    EXPECT_EQ(opened.platform.applications->frontmostApplication(), nullptr);
    opened.session->frontmost = getpid();
    const auto front = opened.platform.applications->frontmostApplication();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->processIdentifier(), getpid());
}

TEST(DesktopWindowPlatform, anApplicationAsksTheSessionForItsPid) {
    Opened opened;
    opened.session->policy = ActivationPolicy::accessory;
    const auto application = opened.platform.applications->runningApplicationWithProcessIdentifier(getpid());
    ASSERT_NE(application, nullptr);
    const std::string pid = std::to_string(getpid());

    EXPECT_EQ(application->bundlePath(), std::nullopt);
    EXPECT_EQ(application->localizedName(), std::nullopt);
    EXPECT_EQ(application->bundleIdentifier(), std::nullopt);
    EXPECT_EQ(application->activationPolicy(), std::int64_t(ActivationPolicy::accessory));
    EXPECT_TRUE(application->activateWithOptions(platform::kActivationIgnoringOthers, 42));
    opened.session->activates = false;  // no target for it
    EXPECT_FALSE(application->activateWithOptions(platform::kActivationWithoutOptions, std::nullopt));
    EXPECT_EQ(opened.session->journal.events,
              (std::vector<std::string>{"policy " + pid, "activate " + pid + " 42", "activate " + pid + " -"}));
}

TEST(DesktopWindowPlatform, theListAndTheRunLoopAreTheSessions) {
    Opened opened;
    EXPECT_EQ(opened.platform.windows->copyWindowInfo(platform::kListOnScreenOnly, platform::kNoRelativeWindow),
              nullptr);
    opened.session->windows = std::vector<platform::ListedWindow>{{{}, 7}, {{}, 9}};
    const auto cursor =
        opened.platform.windows->copyWindowInfo(platform::kListOnScreenOnly, platform::kNoRelativeWindow);
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor->next()->number, 7u);
    EXPECT_EQ(cursor->next()->number, 9u);
    EXPECT_EQ(cursor->next(), std::nullopt);

    opened.platform.runLoop->boundWaitsBy(platform::MonotonicClock::now());
    opened.platform.runLoop->runUntil(platform::MonotonicClock::now());
    EXPECT_EQ(opened.session->journal.events, (std::vector<std::string>{"snapshot", "snapshot", "limit", "wait"}));
}

// A run that ends at its command line sets its limit and asks nothing more:
// no desktop is asked. The first query connects, by the run's limit, and the
// session keeps it; later limits go straight to the session.
TEST(DesktopWindowPlatform, connectsOnceAtTheFirstQueryByTheRunsLimit) {
    Opened opened;
    const auto limit = platform::MonotonicClock::now() + 300ms;
    opened.platform.runLoop->boundWaitsBy(limit);
    EXPECT_TRUE(opened.connects.empty());

    opened.platform.windows->copyWindowInfo(platform::kListOnScreenOnly, platform::kNoRelativeWindow);
    opened.platform.applications->frontmostApplication();
    opened.platform.runLoop->boundWaitsBy(limit + 1s);
    opened.platform.runLoop->runUntil(platform::MonotonicClock::now());
    EXPECT_EQ(opened.connects, std::vector<platform::Deadline>{limit});
    EXPECT_EQ(opened.session->limits, (std::vector<platform::Deadline>{limit, limit + 1s}));
    EXPECT_EQ(opened.session->journal.events,
              (std::vector<std::string>{"limit", "snapshot", "frontmost", "limit", "wait"}));
}

// Without a limit set, connecting waits no longer than the confirmation would.
TEST(DesktopWindowPlatform, connectsWithinTheConfirmationWaitWithoutALimit) {
    Opened opened;
    const auto before = platform::MonotonicClock::now();
    opened.platform.applications->frontmostApplication();
    const auto after = platform::MonotonicClock::now();
    ASSERT_EQ(opened.connects.size(), 1u);
    EXPECT_GE(opened.connects[0], before + platform::kConfirmationWait);
    EXPECT_LE(opened.connects[0], after + platform::kConfirmationWait);
    EXPECT_TRUE(opened.session->limits.empty());
}

}  // namespace
