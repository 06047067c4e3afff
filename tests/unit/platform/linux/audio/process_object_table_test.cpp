// SPDX-License-Identifier: MIT
#include "process_object_table.h"

#include <gtest/gtest.h>

#include "process_scan.h"

namespace {

using namespace platform;

pulse::CaptureProcess capture(bool running, std::optional<std::int32_t> pid,
                              std::optional<std::string> appId = std::nullopt) {
    pulse::CaptureProcess process;
    process.runningInput = running;
    process.pid = pid;
    process.appId = std::move(appId);
    return process;
}

TEST(ProcessObjectTableTest, TakesTheSnapshotOnceWhenTheListIsFirstAsked) {
    int loads = 0;
    ProcessObjectTable table(std::make_shared<CaptureRecords>(), [&] {
        ++loads;
        return std::vector<pulse::CaptureProcess>{capture(true, 700, "org.example.Rec"), capture(false, std::nullopt)};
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
                                                  capture(false, 800, "org.example.Idle")};
    });
    EXPECT_EQ(records->firstWithAppId(800), nullptr) << "nothing is known before the list is taken";
    ASSERT_EQ(micprobe::processObjects(table).size(), 4u);

    const std::pair<std::int32_t, std::optional<std::string>> cases[] = {
        {700, "org.example.Second"},  // the first record of the pid with an app id
        {800, "org.example.Idle"},
        {900, std::nullopt},  // no record of that pid, nor the record without one
    };
    for (const auto& [pid, appId] : cases) {
        const pulse::CaptureProcess* record = records->firstWithAppId(pid);
        EXPECT_EQ(record ? record->appId : std::nullopt, appId) << pid;
    }
}

}  // namespace
