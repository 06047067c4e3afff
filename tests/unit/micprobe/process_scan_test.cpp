// SPDX-License-Identifier: MIT
#include "process_scan.h"

#include <gtest/gtest.h>

#include "fake_audio_hardware.h"

namespace {

using fakes::FakeAudioHardware;
using fakes::kFailure;
using platform::kProcessObjectListProperty;
using platform::kSystemObject;

struct ListCase {
    const char* name;
    std::int32_t sizeStatus;
    std::uint32_t size;
    std::int32_t dataStatus;
    std::vector<platform::AudioObjectId> fill;
    std::vector<platform::AudioObjectId> expected;
    std::optional<std::uint32_t> offered;  // absent: no data query made
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

class ProcessObjectsTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ProcessObjectsTest, SizesAndStatuses) {
    const ListCase& c = GetParam();
    FakeAudioHardware audio;
    audio.listSizeStatus = c.sizeStatus;
    audio.listSize = c.size;
    audio.listDataStatus = c.dataStatus;
    audio.listFill = c.fill;

    EXPECT_EQ(micprobe::processObjects(audio), c.expected);

    std::vector<FakeAudioHardware::Query> expectedQueries{{kSystemObject, kProcessObjectListProperty, 0, true}};
    if (c.offered) expectedQueries.push_back({kSystemObject, kProcessObjectListProperty, *c.offered, false});
    EXPECT_EQ(audio.queries, expectedQueries);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProcessObjectsTest,
                         ::testing::Values(ListCase{"SizeQueryFails", kFailure, 8, 0, {5, 6}, {}, std::nullopt},
                                           ListCase{"ZeroBytes", 0, 0, 0, {}, {}, std::nullopt},
                                           ListCase{"TwoBytesHoldNoEntry", 0, 2, 0, {5}, {}, std::nullopt},
                                           ListCase{"TenBytesOfferEight", 0, 10, 0, {5, 6, 7}, {5, 6}, 8u},
                                           ListCase{"DataQueryFails", 0, 8, kFailure, {5, 6}, {}, 8u},
                                           ListCase{"PartialFillKeepsZeroEntries", 0, 12, 0, {5}, {5, 0, 0}, 12u}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
