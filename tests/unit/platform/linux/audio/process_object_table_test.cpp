// SPDX-License-Identifier: MIT
#include "process_object_table.h"

#include <gtest/gtest.h>

#include "../applications/desktop_fixture.h"
#include "fake_process_path.h"
#include "identity.h"
#include "process_scan.h"
#include "xdg_running_applications.h"

namespace {

using namespace platform;

using Maybe = std::optional<std::string>;

pulse::CaptureProcess capture(bool running, std::optional<std::int32_t> pid, Maybe appId = std::nullopt,
                              Maybe portalAppId = std::nullopt) {
    pulse::CaptureProcess process;
    process.runningInput = running;
    process.pid = pid;
    process.appId = std::move(appId);
    process.portalAppId = std::move(portalAppId);
    return process;
}

TEST(ProcessObjectTableTest, TakesTheSnapshotOnceWhenTheListIsFirstAsked) {
    int loads = 0;
    ProcessObjectTable table(std::make_shared<CaptureRecords>(), [&] {
        ++loads;
        return std::vector<pulse::CaptureProcess>{capture(true, 700, "org.example.Rec", "org.example.Rec"),
                                                  capture(false, std::nullopt)};
    });
    std::uint32_t size = 0;
    EXPECT_NE(
        table.getPropertyDataSize(kFirstProcessObject, micprobe::globalAddress(kProcessPidProperty), 0, nullptr, size),
        0)
        << "no process object exists before the list is taken";
    EXPECT_EQ(loads, 0);

    const auto objects = micprobe::processObjects(table);
    micprobe::processObjects(table);
    EXPECT_EQ(loads, 1);
    ASSERT_EQ(objects.size(), 2u);

    EXPECT_TRUE(micprobe::isRunningInput(table, objects[0]));
    EXPECT_EQ(micprobe::processPid(table, objects[0]), 700);
    EXPECT_EQ(micprobe::processBundleId(table, objects[0]), "org.example.Rec");
    EXPECT_FALSE(micprobe::isRunningInput(table, objects[1]));
    EXPECT_EQ(micprobe::processPid(table, objects[1]), std::nullopt);
    EXPECT_EQ(micprobe::processBundleId(table, objects[1]), std::nullopt);
}

TEST(ProcessObjectTableTest, UnknownObjectsSelectorsAndShortBuffersFail) {
    ProcessObjectTable table(std::make_shared<CaptureRecords>(),
                             [] { return std::vector<pulse::CaptureProcess>{capture(true, 700)}; });
    micprobe::processObjects(table);
    std::uint32_t value = 0;
    std::uint32_t size = sizeof value;
    EXPECT_NE(table.getPropertyData(0, micprobe::globalAddress(kProcessPidProperty), 0, nullptr, size, &value), 0);
    EXPECT_NE(table.getPropertyData(kFirstProcessObject + 1, micprobe::globalAddress(kProcessPidProperty), 0, nullptr,
                                    size, &value),
              0);
    EXPECT_NE(table.getPropertyData(kFirstProcessObject, micprobe::globalAddress(fourCharCode("abcd")), 0, nullptr,
                                    size, &value),
              0);
    EXPECT_NE(
        table.getPropertyData(kSystemObject, micprobe::globalAddress(kProcessPidProperty), 0, nullptr, size, &value),
        0);

    PropertyAddress outputScope = micprobe::globalAddress(kProcessPidProperty);
    outputScope.scope = fourCharCode("outp");
    EXPECT_NE(table.getPropertyData(kFirstProcessObject, outputScope, 0, nullptr, size, &value), 0);

    std::uint16_t small = 0;
    size = sizeof small;
    EXPECT_NE(table.getPropertyData(kFirstProcessObject, micprobe::globalAddress(kProcessPidProperty), 0, nullptr, size,
                                    &small),
              0);
    AudioObjectId none = 0;
    size = 0;
    EXPECT_NE(table.getPropertyData(kSystemObject, micprobe::globalAddress(kProcessObjectListProperty), 0, nullptr,
                                    size, &none),
              0);
}

// The registry names a process by the app id the server reported for it,
// read from the records the process objects were made of.
TEST(ProcessObjectTableTest, TheAppIdsAreTheRecordsTheObjectsServe) {
    const auto records = std::make_shared<CaptureRecords>();
    ProcessObjectTable table(records, [] {
        return std::vector<pulse::CaptureProcess>{capture(true, std::nullopt, "org.example.Unconfirmed"),
                                                  capture(true, 700), capture(true, 700, "org.example.Second"),
                                                  capture(false, 800, "org.example.Idle", "org.example.Idle")};
    });
    EXPECT_EQ(records->serverAppId(800), std::nullopt) << "nothing is known before the list is taken";
    ASSERT_EQ(micprobe::processObjects(table).size(), 4u);

    const struct {
        std::int32_t pid;
        Maybe appId;
        bool vouched;
    } cases[] = {
        {700, "org.example.Second", false},  // the first record of the pid with an app id
        {800, "org.example.Idle", true},
        {900, std::nullopt, false},  // no record of that pid, nor the record without one
    };
    for (const auto& c : cases) {
        const auto appId = records->serverAppId(c.pid);
        EXPECT_EQ(appId ? Maybe(appId->id) : std::nullopt, c.appId) << c.pid;
        EXPECT_EQ(appId && appId->vouched, c.vouched) << c.pid;
    }
}

// A recorder's bundle id, as micprobe reports it from the process object and
// the registry over the same records. Fixture pid 104 runs /usr/bin/recorder,
// which org.example.Recorder runs and org.example.Try does not.
TEST(ProcessObjectTableTest, AnAppIdIsTheBundleIdOnlyWhereVouchedForOrConfirmed) {
    const struct {
        const char* label;
        Maybe appId, portalAppId;
        Maybe bundleId, name;
    } cases[] = {
        {"vouched for by the server", "org.example.Try", "org.example.Try", "org.example.Try", "Try Tool"},
        {"vouched for, no entry installed", "org.example.Gone", "org.example.Gone", "org.example.Gone", "recorder"},
        {"claimed, the entry runs the recorder", "org.example.Recorder", std::nullopt, "org.example.Recorder",
         "My Recorder"},
        {"claimed, the entry runs another program", "org.example.Try", std::nullopt, std::nullopt, "recorder"},
        {"no app id", std::nullopt, std::nullopt, std::nullopt, "recorder"},
    };
    for (const auto& c : cases) {
        const auto records = std::make_shared<CaptureRecords>();
        ProcessObjectTable table(records, [&] { return std::vector{capture(true, 104, c.appId, c.portalAppId)}; });
        XdgRunningApplications applications(tests::fixtureLayout(),
                                            [records](std::int32_t pid) { return records->serverAppId(pid); });
        fakes::FakeProcessPath paths;
        paths.paths[104] = "/usr/bin/recorder";

        const auto objects = micprobe::processObjects(table);
        ASSERT_EQ(objects.size(), 1u);
        const auto reported =
            micprobe::describe(104, micprobe::processBundleId(table, objects[0]), applications, paths);
        EXPECT_EQ(reported.bundleId(), c.bundleId) << c.label;
        EXPECT_EQ(reported.name(), c.name) << c.label;
    }
}

}  // namespace
