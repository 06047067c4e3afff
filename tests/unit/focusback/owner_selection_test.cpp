// SPDX-License-Identifier: MIT
#include "owner_selection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "fake_running_applications.h"
#include "fake_window_list.h"

namespace {

using namespace fakes;
using focusback::frontmostOwner;

constexpr std::int64_t kRegular = 0, kAccessory = 1;

class OwnerSelectionTest : public ::testing::Test {
protected:
    FakeRunningApplications applications;
    void SetUp() override {
        for (std::int32_t pid : {10, 20, 30}) applications.applications[pid].activationPolicy = kRegular;
        applications.applications[40].activationPolicy = kAccessory;
    }
    std::optional<std::int32_t> selected(PlatformValue::List windows) {
        platform::ListedWindowsCursor cursor = platform::wholeListCursor(list(std::move(windows)));
        const auto owner = frontmostOwner(cursor, applications);
        if (!owner.application) return std::nullopt;
        return owner.application->processIdentifier();
    }
};

TEST_F(OwnerSelectionTest, FirstQualifyingWindowFrontToBack) {
    struct Case {
        const char* name;
        PlatformValue::List windows;
        std::optional<std::int32_t> owner;
    };
    const Case cases[] = {
        {"empty list", {}, std::nullopt},
        {"accessory owner passed over", {ordinaryWindow(40), ordinaryWindow(20)}, 20},
        {"layer 25 passed over", {window(integer(25), real(1.0), integer(10)), ordinaryWindow(20)}, 20},
        {"negative layer passed over", {window(integer(-1), real(1.0), integer(10)), ordinaryWindow(20)}, 20},
        {"transparent passed over", {window(integer(0), real(0.0), integer(10)), ordinaryWindow(20)}, 20},
        {"negative zero alpha", {window(integer(0), real(-0.0), integer(10)), ordinaryWindow(20)}, 20},
        {"negative alpha", {window(integer(0), real(-0.5), integer(10)), ordinaryWindow(20)}, 20},
        {"NaN alpha", {window(integer(0), real(std::nan("")), integer(10)), ordinaryWindow(20)}, 20},
        {"faint but visible", {window(integer(0), real(0.01), integer(10)), ordinaryWindow(20)}, 10},
        {"integer alpha 1", {window(integer(0), integer(1), integer(10))}, 10},
        {"floating-point layer 0.0", {window(real(0.0), real(1.0), integer(10))}, 10},
        {"fractional layer", {window(real(0.5), real(1.0), integer(10)), ordinaryWindow(20)}, 20},
        {"layer as text", {window(text("0"), real(1.0), integer(10)), ordinaryWindow(20)}, 20},
        {"no owner pid", {window(integer(0), real(1.0), std::nullopt), ordinaryWindow(20)}, 20},
        {"no layer", {window(std::nullopt, real(1.0), integer(10)), ordinaryWindow(20)}, 20},
        {"no alpha", {window(integer(0), std::nullopt, integer(10)), ordinaryWindow(20)}, 20},
        {"pid of an ended process", {ordinaryWindow(99), ordinaryWindow(20)}, 20},
        {"pid outside 32 bits", {window(integer(0), real(1.0), integer(4294967306LL)), ordinaryWindow(20)}, 20},
        {"earlier of two regular owners", {ordinaryWindow(30), ordinaryWindow(10)}, 30},
        {"several windows of one owner", {ordinaryWindow(10), ordinaryWindow(20), ordinaryWindow(10)}, 10},
        {"nothing qualifies", {ordinaryWindow(40), window(integer(3), real(1.0), integer(10))}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(selected(c.windows), c.owner) << c.name;
}

TEST_F(OwnerSelectionTest, PlatformIsAskedOnlyForWindowsThatPassTheKeyChecks) {
    Journal journal;
    applications.journal = &journal;
    selected({window(integer(3), real(1.0), integer(10)), window(integer(0), real(0.0), integer(20)),
              window(integer(0), real(1.0), integer(1LL << 40)), ordinaryWindow(40), ordinaryWindow(30),
              ordinaryWindow(10)});
    EXPECT_EQ(journal.events, (std::vector<std::string>{"lookup 40", "activationPolicy of 40", "lookup 30",
                                                        "activationPolicy of 30", "pid of 30"}));
}

// A source read window by window may deliver a malformed window later than a
// qualifying one; one in front of it ends the scan with no selection.
TEST_F(OwnerSelectionTest, AMalformedWindowEndsTheScanWithNoSelection) {
    class Scripted final : public platform::WindowCursor {
    public:
        PlatformValue::List windows;
        std::size_t at = 0;
        std::optional<platform::ListedWindow> next() override {
            if (at == windows.size()) return std::nullopt;
            return platform::ListedWindow{windows[at++], 7};
        }
    };
    Scripted cursor;
    cursor.windows = {ordinaryWindow(40), text("not a window"), ordinaryWindow(20)};
    EXPECT_EQ(frontmostOwner(cursor, applications).application, nullptr);
    cursor.windows = {ordinaryWindow(20), text("not a window")};
    cursor.at = 0;
    const auto chosen = frontmostOwner(cursor, applications);
    ASSERT_NE(chosen.application, nullptr);
    EXPECT_EQ(chosen.window, 7u);
    EXPECT_EQ(cursor.at, 1u);
}

}  // namespace
