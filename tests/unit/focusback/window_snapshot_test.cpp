// SPDX-License-Identifier: MIT
#include "window_snapshot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fake_window_list.h"

namespace {

using namespace fakes;
using focusback::exactDouble;
using focusback::exactInt32;
using focusback::exactInt64;
using focusback::windowInfo;

std::vector<focusback::WindowInfo> readAll(std::optional<PlatformValue> list) {
    platform::ListedWindowsCursor cursor = platform::wholeListCursor(std::move(list));
    std::vector<focusback::WindowInfo> windows;
    while (const auto window = cursor.next()) windows.push_back(*windowInfo(window->info));
    return windows;
}

TEST(WindowSnapshotTest, ConvertsAListOfTextKeyedDictionariesInOrder) {
    const auto windows = readAll(list({ordinaryWindow(1), ordinaryWindow(2)}));
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(exactInt32(windows[1].at(platform::kWindowOwnerPidKey)), 2);
    EXPECT_EQ(windows[0].count("kCGWindowName"), 1u);
}

TEST(WindowSnapshotTest, AWholeListThatDoesNotConvertGivesNoWindowAtAll) {
    PlatformValue nonTextKey = ordinaryWindow(3);
    std::get<PlatformValue::Dictionary>(nonTextKey.value).push_back({integer(7), text("x")});
    const std::pair<const char*, std::optional<PlatformValue>> cases[] = {
        {"nothing", std::nullopt},
        {"not a list", ordinaryWindow(1)},
        {"one element not a dictionary", list({ordinaryWindow(1), text("window"), ordinaryWindow(2)})},
        {"one dictionary with a non-text key", list({ordinaryWindow(1), nonTextKey})},
        {"empty list", list({})},
    };
    for (const auto& [name, reply] : cases) EXPECT_TRUE(readAll(reply).empty()) << name;
    EXPECT_EQ(windowInfo(nonTextKey), std::nullopt);
    EXPECT_EQ(windowInfo(text("window")), std::nullopt);
}

TEST(ExactConversionTest, Int64) {
    const std::pair<PlatformValue, std::optional<std::int64_t>> cases[] = {
        {integer(0), 0},
        {integer(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int64_t>::min()},
        {real(0.0), 0},
        {real(-0.0), 0},
        {real(25.0), 25},
        {real(0.5), std::nullopt},
        {real(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min()},
        {real(9223372036854775808.0), std::nullopt},
        {real(std::nan("")), std::nullopt},
        {real(INFINITY), std::nullopt},
        {text("0"), std::nullopt},
        {PlatformValue{true}, std::nullopt},
        {PlatformValue{}, std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(exactInt64(value), expected);
}

TEST(ExactConversionTest, Int32) {
    const std::pair<PlatformValue, std::optional<std::int32_t>> cases[] = {
        {integer(2147483647), 2147483647},
        {integer(-2147483648LL), -2147483647 - 1},
        {integer(2147483648LL), std::nullopt},
        {integer(-2147483649LL), std::nullopt},
        {real(4242.0), 4242},
        {real(4242.5), std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(exactInt32(value), expected);
}

TEST(ExactConversionTest, Double) {
    const std::pair<PlatformValue, std::optional<double>> cases[] = {
        {integer(1), 1.0},
        {integer(0), 0.0},
        {integer(9007199254740992LL), 9007199254740992.0},  // 2^53
        {integer(9007199254740993LL), std::nullopt},        // 2^53 + 1 has no double
        {integer(std::numeric_limits<std::int64_t>::max()), std::nullopt},
        {real(0.25), 0.25},
        {text("1.0"), std::nullopt},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(exactDouble(value), expected);
    EXPECT_TRUE(std::isnan(*exactDouble(real(std::nan("")))));
}

}  // namespace
