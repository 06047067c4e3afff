// SPDX-License-Identifier: MIT
#include "ewmh_window_rules.h"

#include <gtest/gtest.h>

#include "owner_selection.h"
#include "window_snapshot.h"

namespace {

using namespace platform::ewmh;
using platform::ActivationPolicy;

// The window's dictionary as the core reads it, or nothing.
std::optional<focusback::WindowInfo> infoOf(const TopLevelWindow& window) {
    const auto value = windowInfo(window);
    return value ? focusback::windowInfo(*value) : std::nullopt;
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

TEST(EwmhWindowRulesTest, OnlyOnScreenWindowsOtherThanTheDesktopHaveWindowInfo) {
    auto hidden = shown(2, 20), elsewhere = shown(3, 30), unmapped = shown(4, 40);
    hidden.hidden = true;
    elsewhere.onCurrentDesktop = false;
    unmapped.viewable = false;
    for (const auto& window : {hidden, elsewhere, unmapped, shown(7, 70, WindowType::desktop)})
        EXPECT_EQ(windowInfo(window), std::nullopt) << window.id;

    const auto plain = infoOf(shown(1, 10));
    ASSERT_TRUE(plain);
    EXPECT_EQ(focusback::exactInt64(plain->at("kCGWindowNumber")), 1);
    EXPECT_EQ(focusback::exactDouble(plain->at(platform::kWindowAlphaKey)), 1.0);
    EXPECT_EQ(focusback::exactInt32(plain->at(platform::kWindowOwnerPidKey)), 10);

    auto faint = shown(5, 50), anonymous = shown(6, 0), transparent = shown(9, 90);
    faint.opacity = 0x7FFFFFFFu;
    anonymous.pid.reset();
    transparent.opacity = 0;
    EXPECT_NEAR(*focusback::exactDouble(infoOf(faint)->at(platform::kWindowAlphaKey)), 0.5, 1e-6);
    EXPECT_EQ(infoOf(anonymous)->count(platform::kWindowOwnerPidKey), 0u);
    EXPECT_EQ(focusback::exactInt64(infoOf(shown(8, 80, WindowType::dock))->at(platform::kWindowLayerKey)), 20);
    EXPECT_EQ(focusback::exactDouble(infoOf(transparent)->at(platform::kWindowAlphaKey)), 0.0);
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

TEST(EwmhWindowRulesTest, AnOwnerIsTheServersOrAClaimTheKernelConfirms) {
    constexpr std::int32_t kConnected = 7;  // the one process holding a connection to the X server
    struct Case {
        const char* name;
        OwnerFacts facts;
        std::optional<std::int32_t> owner;
    };
    const Case cases[] = {
        {"the server's pid", {42, true, 7u}, 42},
        {"the server names none (a TCP client): its claim does not count", {std::nullopt, true, 7u}, std::nullopt},
        {"no X Resource, a connected process claimed", {std::nullopt, false, 7u}, 7},
        {"no X Resource, a process without a connection claimed", {std::nullopt, false, 1u}, std::nullopt},
        {"no X Resource, no claim", {std::nullopt, false, std::nullopt}, std::nullopt},
        {"no X Resource, pid 0", {std::nullopt, false, 0u}, std::nullopt},
        {"no X Resource, beyond any pid", {std::nullopt, false, 0x80000000u}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ownerPid(c.facts, [](std::int32_t pid) { return pid == kConnected; }), c.owner) << c.name;
}

TEST(EwmhWindowRulesTest, WindowTypesByName) {
    EXPECT_EQ(windowTypeNamed("utility"), WindowType::utility);
    EXPECT_EQ(windowTypeNamed("dropdown_menu"), WindowType::dropdownMenu);
    EXPECT_EQ(windowTypeNamed("normal"), WindowType::normal);
    EXPECT_EQ(windowTypeNamed("unknown"), std::nullopt);
    EXPECT_EQ(windowTypeNamed("UTILITY"), std::nullopt);
}

TEST(EwmhWindowRulesTest, TheFrontWindowIsTheActiveOneHoldingTheFocusElseTheFocus) {
    constexpr std::uint32_t kMask = 0x1FFFFF, kRoot = 0x50d, kApp = 0x200000, kOther = 0x600000;
    struct Case {
        const char* name;
        FocusFacts facts;
        std::optional<std::uint32_t> front;
    };
    const Case cases[] = {
        {"active window holding the input focus", {kOther + 1, kRoot, kOther + 1, kMask}, kOther + 1},
        {"the input focus in another window of the active one's client",
         {kOther + 9, kRoot, kOther + 1, kMask},
         kOther + 1},
        {"a pop-up of another client holds the input focus", {kApp + 5, kRoot, kOther + 1, kMask}, std::nullopt},
        {"the input focus on none", {0, kRoot, kOther + 1, kMask}, std::nullopt},
        {"the input focus on the pointer's root", {1, kRoot, kOther + 1, kMask}, std::nullopt},
        {"no active window", {kApp + 5, kRoot, 0, kMask}, std::nullopt},
        {"no window manager", {kApp + 5, kRoot, std::nullopt, kMask}, kApp + 5},
        {"no window manager, focus on none", {0, kRoot, std::nullopt, kMask}, std::nullopt},
        {"no window manager, pointer root", {1, kRoot, std::nullopt, kMask}, std::nullopt},
        {"no window manager, focus on the root", {kRoot, kRoot, std::nullopt, kMask}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(frontWindow(c.facts), c.front) << c.name;
    EXPECT_EQ(clientOf(kApp + 0x1234, kMask), kApp);
}

TEST(EwmhWindowRulesTest, TheActiveWindowIsPendingWhileOnlyTheFocusHasArrived) {
    constexpr std::uint32_t kMask = 0x1FFFFF, kRoot = 0x50d, kTarget = 0x200005, kOther = 0x600001;
    EXPECT_TRUE(activeWindowPending({kTarget, kRoot, kOther, kMask}, kTarget));
    EXPECT_TRUE(activeWindowPending({0x200009, kRoot, kOther, kMask}, kTarget)) << "a child of the same client";
    EXPECT_FALSE(activeWindowPending({kTarget, kRoot, kTarget, kMask}, kTarget)) << "announced";
    EXPECT_FALSE(activeWindowPending({kOther, kRoot, kOther, kMask}, kTarget)) << "focus elsewhere";
    EXPECT_FALSE(activeWindowPending({kTarget, kRoot, std::nullopt, kMask}, kTarget)) << "no window manager";
}

TEST(EwmhWindowRulesTest, TheFocusIsWithheldWhileTheActiveTargetLacksIt) {
    constexpr std::uint32_t kMask = 0x1FFFFF, kRoot = 0x50d, kTarget = 0x200005, kPopup = 0x600001;
    EXPECT_TRUE(focusWithheldFrom({kPopup, kRoot, kTarget, kMask}, kTarget)) << "a pop-up took it";
    EXPECT_TRUE(focusWithheldFrom({0, kRoot, kTarget, kMask}, kTarget)) << "set to none";
    EXPECT_FALSE(focusWithheldFrom({0x200009, kRoot, kTarget, kMask}, kTarget)) << "in the target's client";
    EXPECT_FALSE(focusWithheldFrom({kPopup, kRoot, kPopup, kMask}, kTarget)) << "another window is active";
    EXPECT_FALSE(focusWithheldFrom({kPopup, kRoot, std::nullopt, kMask}, kTarget)) << "no window manager";
}

}  // namespace
