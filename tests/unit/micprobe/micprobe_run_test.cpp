// SPDX-License-Identifier: MIT
#include "micprobe_run.h"

#include <gtest/gtest.h>

#include "fake_audio_hardware.h"
#include "fake_process_path.h"
#include "fake_running_applications.h"
#include "fake_version_gate.h"

namespace {

using fakes::FakeAudioHardware;
using fakes::kFailure;
using platform::kProcessBundleIdProperty;
using platform::kProcessIsRunningInputProperty;
using platform::kProcessPidProperty;

class ScanTest : public ::testing::Test {
protected:
    fakes::FakeVersionGate version{{14, 2, 0}};
    FakeAudioHardware audio;
    fakes::FakeProcessPath paths;
    fakes::FakeRunningApplications applications;

    std::string runReport() { return micprobe::runReport({version, audio, paths, applications}); }
    void addProcess(platform::AudioObjectId object, std::int32_t pid, std::optional<std::string> bundleId = {}) {
        FakeAudioHardware::Process process;
        process.pid = pid;
        process.bundleId = std::move(bundleId);
        audio.processes[object] = process;
    }
};

TEST_F(ScanTest, OlderSystemReportsEmptyWithoutAnyAudioQuery) {
    version.running = {14, 1, 9};
    addProcess(7, 42);
    audio.setList({7});
    EXPECT_EQ(runReport(), "[]\n");
    EXPECT_TRUE(audio.queries.empty());
}

TEST_F(ScanTest, GateIsAskedForFourteenTwo) {
    runReport();
    ASSERT_EQ(version.asked.size(), 1u);
    EXPECT_EQ(version.asked[0], (platform::OperatingSystemVersion{14, 2, 0}));
}

TEST_F(ScanTest, UnfilledEntriesAreStillVisited) {
    audio.listSize = 12;
    audio.listFill = {5};
    addProcess(5, 50);
    addProcess(0, 99);  // the object that unfilled entries name
    EXPECT_EQ(runReport(), R"([{"pid":50},{"pid":99},{"pid":99}])"
                           "\n");
    EXPECT_EQ(
        std::count_if(audio.queries.begin(), audio.queries.end(),
                      [](const auto& q) { return q.object == 0 && q.selector == kProcessIsRunningInputProperty; }),
        2);
}

TEST_F(ScanTest, ObjectsThatAreNotRunningInputOrHaveNoValidPidAreLeftOut) {
    struct Case {
        const char* name;
        std::int32_t runningStatus;
        std::uint32_t running;
        std::int32_t pidStatus;
        std::int32_t pid;
        bool pidRead;
    };
    const Case cases[] = {
        {"not running", 0, 0, 0, 10, false},
        {"running read fails", kFailure, 1, 0, 10, false},
        {"pid 0", 0, 1, 0, 0, true},
        {"negative pid", 0, 1, 0, -3, true},
        {"pid read fails", 0, 1, kFailure, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAudioHardware fresh;
        audio = fresh;
        audio.setList({3});
        FakeAudioHardware::Process process;
        process.runningStatus = c.runningStatus;
        process.running = c.running;
        process.pidStatus = c.pidStatus;
        process.pid = c.pid;
        process.bundleId = "com.example.never";
        audio.processes[3] = process;

        EXPECT_EQ(runReport(), "[]\n");
        EXPECT_EQ(audio.queried(3, kProcessPidProperty), c.pidRead);
        EXPECT_FALSE(audio.queried(3, kProcessBundleIdProperty));
    }
}

TEST_F(ScanTest, AnyNonZeroRunningValueCounts) {
    audio.setList({3});
    addProcess(3, 30);
    audio.processes[3].running = 0x80000000u;
    EXPECT_EQ(runReport(), R"([{"pid":30}])"
                           "\n");
}

TEST_F(ScanTest, BundleIdReadFailuresStillGiveARecord) {
    audio.setList({1001, 1002, 1003, 1004});
    addProcess(1001, 11, "com.example.one");
    addProcess(1002, 12);  // null reference
    addProcess(1003, 13, "");
    addProcess(1004, 14, "com.example.four");
    audio.processes[1004].bundleStatus = kFailure;

    EXPECT_EQ(runReport(), R"([{"pid":11,"bundleId":"com.example.one"},{"pid":12},{"pid":13},{"pid":14}])"
                           "\n");
    // Every text handed over is released once, the empty one included.
    EXPECT_EQ(audio.textsHandedOut, 2);
    EXPECT_EQ(audio.releasesByText, (std::map<std::string, int>{{"", 1}, {"com.example.one", 1}}));
}

TEST_F(ScanTest, DuplicatePidsGiveTwoRecordsInListOrder) {
    audio.setList({20, 21, 22});
    addProcess(20, 500, "com.example.b");
    addProcess(21, 400);
    addProcess(22, 500, "com.example.a");
    EXPECT_EQ(runReport(),
              R"([{"pid":500,"bundleId":"com.example.b"},{"pid":400},{"pid":500,"bundleId":"com.example.a"}])"
              "\n");
}

TEST_F(ScanTest, RecordsCarryTheResolvedIdentity) {
    audio.setList({8});
    addProcess(8, 812, "com.example.recorder");
    applications.applications[812] = {"/Applications/Recorder.app", "Recorder", "com.other"};
    EXPECT_EQ(
        runReport(),
        R"([{"pid":812,"bundleId":"com.example.recorder","name":"Recorder","path":"\/Applications\/Recorder.app"}])"
        "\n");
}

}  // namespace
