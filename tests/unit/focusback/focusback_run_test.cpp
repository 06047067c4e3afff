// SPDX-License-Identifier: MIT
#include "focusback_run.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "fake_run_loop.h"
#include "fake_running_applications.h"
#include "fake_version_gate.h"
#include "fake_window_list.h"

namespace {

using namespace fakes;
using Events = std::vector<std::string>;

constexpr std::int32_t kChosen = 10, kOther = 20, kCaller = 77;

class FocusbackRunTest : public ::testing::Test {
protected:
    FakeVersionGate version{{14, 0, 0}};
    FakeWindowList windows;
    FakeRunningApplications applications;
    FakeRunLoop runLoop;
    Journal journal;
    std::ostringstream out;

    void SetUp() override {
        applications.applications[kChosen] = {};
        applications.applications[kOther] = {};
        windows.reply = list({ordinaryWindow(kChosen), ordinaryWindow(kOther)});
        applications.frontmostPid = [] { return kOther; };
    }

    int run(std::vector<std::string_view> arguments) {
        // Whatever reached standard output during the run would be in `out`.
        std::streambuf* const standardOutput = std::cout.rdbuf(out.rdbuf());
        const int status = focusback::run(arguments, {version, windows, applications, runLoop});
        std::cout.rdbuf(standardOutput);
        EXPECT_EQ(out.str(), "") << "focusback never prints";
        return status;
    }
    int run(std::string_view pid) { return run({"focusback", pid}); }
    void recordJournal() {
        applications.journal = &journal;
        windows.journal = &journal;
        runLoop.journal = &journal;
    }
    void frontmostAfterSlices(int slices) {
        applications.frontmostPid = [this, slices]() -> std::optional<std::int32_t> {
            return runLoop.slices >= slices ? kChosen : kOther;
        };
    }
};

TEST_F(FocusbackRunTest, UsageErrorsTouchNoPlatform) {
    recordJournal();
    const std::vector<std::vector<std::string_view>> usages{
        {"focusback"}, {"focusback", "1", "2"}, {"focusback", ""}, {"focusback", "12 3"}, {"focusback", "+"}, {}};
    for (const auto& arguments : usages) EXPECT_EQ(run(arguments), 64);
    EXPECT_TRUE(journal.events.empty());
    EXPECT_EQ(version.asked.size(), 0u);
}

TEST_F(FocusbackRunTest, NoQualifyingWindowEndsAtOnceWithOne) {
    for (const std::optional<PlatformValue>& reply : {std::optional<PlatformValue>(), std::optional(list({}))}) {
        windows.reply = reply;
        EXPECT_EQ(run("-5"), 1);
    }
    EXPECT_EQ(applications.activations.size(), 0u);
    EXPECT_EQ(runLoop.slices, 0);
    EXPECT_EQ(windows.option, 17u);
    EXPECT_EQ(windows.relativeTo, 0u);
}

TEST_F(FocusbackRunTest, OwnWindowInFrontEndsWithTwoWithoutActivation) {
    EXPECT_EQ(run(std::to_string(kChosen)), 2);
    EXPECT_EQ(applications.activations.size(), 0u);
    EXPECT_EQ(version.asked.size(), 0u);
    EXPECT_EQ(run("+0010"), 2);  // the same pid, written otherwise
}

// The order that matters, across the platform's parts: the selection's wait
// limit before the window list, then the activation, the confirmation's
// deadline, and a poll before each slice and after the last. What the core
// asks of the applications in between (lookups, their pids, their policies)
// is left out, so that a handle that caches its answers changes nothing here.
TEST_F(FocusbackRunTest, TheWaitLimitPrecedesTheListAndTheActivationPrecedesThePolls) {
    recordJournal();
    frontmostAfterSlices(2);
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
    Events ordered;
    for (const std::string& event : journal.events)
        for (const std::string_view kind : {"wait limit", "window list", "activate", "frontmost", "slice"})
            if (event.starts_with(kind)) ordered.push_back(event);
    EXPECT_EQ(ordered, (Events{"wait limit", "window list", "activate 10 options 0", "wait limit", "frontmost", "slice",
                               "frontmost", "slice", "frontmost"}));
}

TEST_F(FocusbackRunTest, AlreadyFrontmostIsConfirmedAtTheFirstPollBeforeAnySlice) {
    applications.frontmostPid = [] { return kChosen; };
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
    EXPECT_EQ(applications.activations, std::vector<platform::ActivationOptions>{0});
    EXPECT_EQ(applications.questions["frontmostApplication"], 1);
    EXPECT_EQ(runLoop.slices, 0);
}

TEST_F(FocusbackRunTest, PollsBetweenSlicesUntilConfirmed) {
    frontmostAfterSlices(2);
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
    EXPECT_EQ(applications.activations.size(), 1u);
    EXPECT_EQ(applications.questions["frontmostApplication"], 3);  // before each slice, and after the last
    EXPECT_EQ(runLoop.slices, 2);
    EXPECT_EQ(runLoop.lastSliceLength, 10ms);
}

TEST_F(FocusbackRunTest, PlatformWaitsEndByTheSelectionLimitThenByTheDeadline) {
    frontmostAfterSlices(3);
    const auto start = runLoop.clock;
    applications.onActivate = [this] { runLoop.clock += 5ms; };  // the request itself takes time
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
    EXPECT_EQ(runLoop.waitLimits,
              (std::vector<platform::MonotonicClock::time_point>{start + 800ms, start + 5ms + 800ms}));
}

TEST_F(FocusbackRunTest, AnEventEndsTheSliceAndThePollFollowsAtOnce) {
    const auto start = runLoop.clock;
    runLoop.eventAfter = [](int slice) -> std::optional<std::chrono::microseconds> {
        if (slice == 2) return 2ms;
        return std::nullopt;
    };
    frontmostAfterSlices(2);
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
    EXPECT_EQ(runLoop.slices, 2);
    EXPECT_EQ(runLoop.clock - start, 12ms);  // one full slice, then 2 ms to the event
}

TEST_F(FocusbackRunTest, EarlyWakingsStillEndAtTheDeadline) {
    const auto start = runLoop.clock;
    runLoop.eventAfter = [](int) -> std::optional<std::chrono::microseconds> { return 1ms; };
    EXPECT_EQ(run(std::to_string(kCaller)), 1);
    EXPECT_EQ(runLoop.slices, 800);
    EXPECT_EQ(runLoop.clock - start, 800ms);
}

TEST_F(FocusbackRunTest, TheQualifyingWindowIsTheOneActivated) {
    windows.reply = list({ordinaryWindow(99), ordinaryWindow(kChosen), ordinaryWindow(kOther)});
    windows.numbers = {501, 502, 503};
    applications.frontmostPid = [] { return kChosen; };
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
    EXPECT_EQ(applications.activatedWindows, (std::vector<std::optional<platform::WindowNumber>>{502}));
    EXPECT_EQ(windows.delivered, 2) << "the snapshot is read only as far as the selection needs";
}

TEST_F(FocusbackRunTest, ActivationIsRequestedOnceWithTheGatesOptions) {
    const std::pair<platform::OperatingSystemVersion, platform::ActivationOptions> cases[] = {
        {{12, 0, 0}, 2},
        {{13, 6, 9}, 2},
        {{14, 0, 0}, 0},
        {{15, 1, 0}, 0},
    };
    for (const auto& [running, options] : cases) {
        version.running = running;
        version.asked.clear();
        applications.activations.clear();
        frontmostAfterSlices(runLoop.slices + 3);
        EXPECT_EQ(run(std::to_string(kCaller)), 0);
        EXPECT_EQ(applications.activations, std::vector<platform::ActivationOptions>{options});
        EXPECT_EQ(version.asked, (std::vector<platform::OperatingSystemVersion>{{14, 0, 0}}));
    }
}

TEST_F(FocusbackRunTest, NeverFrontmostEndsWithOneAfterTheWait) {
    const auto start = runLoop.clock;
    for (auto front : {std::optional<std::int32_t>(kOther), std::optional<std::int32_t>()}) {
        runLoop.clock = start;
        runLoop.slices = 0;
        applications.frontmostPid = [front] { return front; };
        EXPECT_EQ(run(std::to_string(kCaller)), 1);
        EXPECT_EQ(runLoop.slices, 80);
        EXPECT_EQ(runLoop.clock - start, 800ms);
    }
}

TEST_F(FocusbackRunTest, ArrivalDuringTheSliceThatPassesTheDeadlineIsTooLate) {
    runLoop.overshoot = 3ms;  // 13 ms a slice: the 62nd ends at 806 ms
    frontmostAfterSlices(62);
    EXPECT_EQ(run(std::to_string(kCaller)), 1);
    EXPECT_EQ(runLoop.slices, 62);

    runLoop.slices = 0;
    frontmostAfterSlices(61);  // arrives at 793 ms, in time for one more poll
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
}

TEST_F(FocusbackRunTest, FrontmostThroughAnotherHandleOnTheSameProcessCounts) {
    // Every frontmostApplication() call makes a new handle; only pids are compared.
    applications.frontmostPid = [] { return kChosen; };
    EXPECT_EQ(run(std::to_string(kCaller)), 0);
    EXPECT_EQ(applications.questions["frontmostApplication"], 1);
}

TEST_F(FocusbackRunTest, OwnPidBelowTheFrontWindowDoesNotStopTheRun) {
    EXPECT_EQ(run(std::to_string(kOther)), 1);  // kChosen is in front; the front-most stays kOther
    EXPECT_EQ(applications.activations.size(), 1u);
}

}  // namespace
