#include "ewmh_window_rules.h"

#include <gtest/gtest.h>

#include "owner_selection.h"
#include "window_snapshot.h"

namespace {

using namespace platform::ewmh;
using platform::ActivationPolicy;

std::vector<focusback::WindowInfo> readAll(platform::PlatformValue list) {
    platform::WholeListCursor cursor(std::move(list));
    std::vector<focusback::WindowInfo> windows;
    while (const auto window = cursor.next()) windows.push_back(*focusback::windowInfo(window->info));
    return windows;
}

TopLevelWindow shown(std::uint32_t id, std::int32_t pid, WindowType type = WindowType::normal) {
    TopLevelWindow window;
    window.id = id;
    window.pid = pid;
    window.type = type;
    window.viewable = true;
    return window;
}

TEST(EwmhWindowRulesTest, OnlyUnraisedNormalAndDialogWindowsAreInTheOrdinaryLayer) {
    EXPECT_EQ(windowLayer(shown(1, 1)), 0);
    EXPECT_EQ(windowLayer(shown(1, 1, WindowType::dialog)), 0);
    for (auto type : {WindowType::dock, WindowType::toolbar, WindowType::menu, WindowType::utility, WindowType::splash,
                      WindowType::dropdownMenu, WindowType::popupMenu, WindowType::tooltip, WindowType::notification,
                      WindowType::combo, WindowType::dnd, WindowType::desktop})
        EXPECT_NE(windowLayer(shown(1, 1, type)), 0) << int(type);
    auto above = shown(1, 1), below = shown(1, 1), popup = shown(1, 1);
    above.above = true;
    below.below = true;
    popup.overrideRedirect = true;
    EXPECT_GT(windowLayer(above), 0);
    EXPECT_LT(windowLayer(below), 0);
    EXPECT_GT(windowLayer(popup), 0);
}

TEST(EwmhWindowRulesTest, WindowInfoListKeepsOnScreenWindowsInOrder) {
    auto hidden = shown(2, 20), elsewhere = shown(3, 30), unmapped = shown(4, 40);
    hidden.hidden = true;
    elsewhere.onCurrentDesktop = false;
    unmapped.viewable = false;
    auto faint = shown(5, 50), anonymous = shown(6, 0);
    faint.opacity = 0x7FFFFFFFu;
    anonymous.pid.reset();
    const auto list = windowInfoList({shown(1, 10), hidden, elsewhere, unmapped, shown(7, 70, WindowType::desktop),
                                      faint, anonymous, shown(8, 80, WindowType::dock)});

    const auto windows = readAll(list);
    ASSERT_EQ(windows.size(), 4u);
    EXPECT_EQ(focusback::exactInt64(windows[0].at("kCGWindowNumber")), 1);
    EXPECT_EQ(focusback::exactDouble(windows[0].at(platform::kCGWindowAlpha)), 1.0);
    EXPECT_NEAR(*focusback::exactDouble(windows[1].at(platform::kCGWindowAlpha)), 0.5, 1e-6);
    EXPECT_EQ(focusback::exactInt32(windows[1].at(platform::kCGWindowOwnerPID)), 50);
    EXPECT_EQ(windows[2].count(platform::kCGWindowOwnerPID), 0u);
    EXPECT_EQ(focusback::exactInt64(windows[3].at(platform::kCGWindowLayer)), 20);

    auto transparent = shown(9, 90);
    transparent.opacity = 0;
    EXPECT_EQ(focusback::exactDouble(
                  readAll(windowInfoList({transparent}))[0].at(platform::kCGWindowAlpha)),
              0.0);
}

TEST(EwmhWindowRulesTest, ActivationPolicyFollowsTheOwnersWindows) {
    auto skipTaskbar = shown(2, 20), hiddenNormal = shown(3, 30);
    skipTaskbar.skipTaskbar = true;
    hiddenNormal.hidden = true;  // minimised: still a task bar entry
    const std::vector<TopLevelWindow> windows{shown(1, 10), skipTaskbar, shown(4, 20, WindowType::utility),
                                              hiddenNormal, shown(5, 40, WindowType::dialog)};
    EXPECT_EQ(activationPolicyOf(10, windows), ActivationPolicy::regular);
    EXPECT_EQ(activationPolicyOf(20, windows), ActivationPolicy::accessory);
    EXPECT_EQ(activationPolicyOf(30, windows), ActivationPolicy::regular);
    EXPECT_EQ(activationPolicyOf(40, windows), ActivationPolicy::regular);
    EXPECT_EQ(activationPolicyOf(50, windows), ActivationPolicy::prohibited);
}

TEST(EwmhWindowRulesTest, ActivationTargetIsTheOwnersFrontmostOrdinaryWindow) {
    auto hidden = shown(2, 10);
    hidden.hidden = true;
    const std::vector<TopLevelWindow> windows{shown(1, 10, WindowType::utility), hidden, shown(3, 10), shown(4, 10),
                                              shown(5, 20, WindowType::utility)};
    EXPECT_EQ(activationTarget(10, windows), 3u);
    EXPECT_EQ(activationTarget(20, windows), 5u);  // no ordinary window: its front-most one
    EXPECT_EQ(activationTarget(30, windows), std::nullopt);
}

}  // namespace
