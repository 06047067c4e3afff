// SPDX-License-Identifier: MIT
#include "kwin_window_rules.h"

#include <gtest/gtest.h>

#include "owner_selection.h"
#include "window_snapshot.h"

namespace {

using namespace platform::kwin;
using platform::ActivationPolicy;

// Front to back, as the snapshot script reports them: a notification and a
// dock of pid 50, a kept-above normal window (30), a minimised one (20), an
// XWayland window whose client claims pid 40, a half-transparent normal
// window (10), a skip-taskbar one (60), and the desktop (70).
constexpr const char* kSnapshot = R"({"active": "{c}", "windows": [
  {"id": "{n}", "pid": 50, "x11": 0, "kind": "notification", "onScreen": true},
  {"id": "{d}", "pid": 50, "x11": 0, "kind": "dock", "onScreen": true},
  {"id": "{a}", "pid": 30, "x11": 0, "kind": "normal", "onScreen": true, "keepAbove": true},
  {"id": "{m}", "pid": 20, "x11": 0, "kind": "normal", "onScreen": false},
  {"id": "{x}", "pid": 40, "x11": 4194304, "kind": "normal", "onScreen": true},
  {"id": "{c}", "pid": 10, "x11": 0, "kind": "normal", "onScreen": true, "opacity": 0.5},
  {"id": "{s}", "pid": 60, "x11": 0, "kind": "dialog", "onScreen": true, "skipTaskbar": true},
  {"id": "{w}", "pid": 70, "x11": 0, "kind": "desktop", "onScreen": true}
]})";

Snapshot fixture() {
    auto snapshot = parseSnapshot(kSnapshot);
    EXPECT_TRUE(snapshot);
    return snapshot.value_or(Snapshot{});
}

struct Listed {
    std::int64_t layer;
    double alpha;
    std::optional<std::int64_t> pid;
    platform::WindowNumber number;
    bool operator==(const Listed&) const = default;
};

std::vector<Listed> listed(const Snapshot& snapshot, const std::map<std::uint32_t, std::int32_t>& xPids) {
    std::vector<Listed> out;
    for (const auto& window : onScreenWindows(snapshot, xPids)) {
        const auto info = *focusback::windowInfo(window.info);
        const auto pid = info.find(platform::kWindowOwnerPidKey);
        out.push_back({*focusback::exactInt64(info.at(platform::kWindowLayerKey)),
                       *focusback::exactDouble(info.at(platform::kWindowAlphaKey)),
                       pid == info.end() ? std::nullopt : focusback::exactInt64(pid->second), *window.number});
    }
    return out;
}

TEST(KwinWindowRulesTest, OnScreenWindowsFrontToBackWithLayerAlphaAndTrustedPid) {
    const auto snapshot = fixture();
    // The minimised window and the desktop are left out; the XWayland window's owner is the
    // X server's pid, not the claim.
    EXPECT_EQ(
        listed(snapshot, {{4194304u, 41}}),
        (std::vector<Listed>{
            {25, 1.0, 50, 1}, {20, 1.0, 50, 2}, {3, 1.0, 30, 3}, {0, 1.0, 41, 5}, {0, 0.5, 10, 6}, {0, 1.0, 60, 7}}));
    // Until the X server vouches for an owner it is unknown: the windows behind it are no answer.
    EXPECT_EQ(listed(snapshot, {}), (std::vector<Listed>{{25, 1.0, 50, 1}, {20, 1.0, 50, 2}, {3, 1.0, 30, 3}}));
    EXPECT_EQ(listed(snapshot, {{4194305u, 41}}).size(), 3u);  // another window's owner
}

Window ofKind(WindowKind kind, bool keepAbove = false) {
    Window window;
    window.kind = kind;
    window.keepAbove = keepAbove;
    return window;
}

TEST(KwinWindowRulesTest, OnlyNormalAndDialogWindowsNotKeptAboveAreOrdinary) {
    for (const auto kind : {WindowKind::dock, WindowKind::toolbar, WindowKind::menu, WindowKind::utility,
                            WindowKind::splash, WindowKind::notification, WindowKind::criticalNotification,
                            WindowKind::onScreenDisplay, WindowKind::popup, WindowKind::tooltip, WindowKind::other})
        EXPECT_NE(windowLayer(ofKind(kind)), 0) << int(kind);
    EXPECT_EQ(windowLayer(ofKind(WindowKind::normal)), 0);
    EXPECT_EQ(windowLayer(ofKind(WindowKind::dialog)), 0);
    EXPECT_NE(windowLayer(ofKind(WindowKind::normal, true)), 0);
}

TEST(KwinWindowRulesTest, WhatIsNotASnapshotGivesNothing) {
    for (const char* text : {"", "[]", "{}", R"({"windows": 3})", R"({"windows": [3]})", "{\"windows\": ["})
        EXPECT_FALSE(parseSnapshot(text)) << text;
    const auto odd = parseSnapshot(R"({"windows": [{"pid": 2147483648, "kind": "normal", "onScreen": true}]})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->frontToBack[0].pid, std::nullopt);  // out of range: no owner
}

TEST(KwinWindowRulesTest, ActivationPolicyFromTheNormalWindowsAProcessOwns) {
    const auto snapshot = fixture();
    EXPECT_EQ(activationPolicyOf(10, snapshot, {}), ActivationPolicy::regular);
    EXPECT_EQ(activationPolicyOf(20, snapshot, {}), ActivationPolicy::regular);  // minimised still counts
    EXPECT_EQ(activationPolicyOf(50, snapshot, {}), ActivationPolicy::accessory);
    EXPECT_EQ(activationPolicyOf(60, snapshot, {}), ActivationPolicy::accessory);   // skip-taskbar dialog only
    EXPECT_EQ(activationPolicyOf(40, snapshot, {}), ActivationPolicy::prohibited);  // a claim is not enough
    EXPECT_EQ(activationPolicyOf(41, snapshot, {{4194304u, 41}}), ActivationPolicy::regular);
}

TEST(KwinWindowRulesTest, ActivationTargetIsTheNamedWindowOrTheOwnersFrontMostOrdinaryOne) {
    const auto snapshot = fixture();
    const auto target = [&](std::int32_t pid, std::optional<platform::WindowNumber> named) {
        const Window* window = activationTarget(pid, named, snapshot, {});
        return window ? window->id : std::string("none");
    };
    EXPECT_EQ(target(10, 6), "{c}");
    EXPECT_EQ(target(10, std::nullopt), "{c}");
    EXPECT_EQ(target(10, 3), "{c}");              // a window of another process is not taken for this one
    EXPECT_EQ(target(10, 99), "{c}");             // nor a number outside the snapshot
    EXPECT_EQ(target(50, std::nullopt), "{n}");   // no ordinary window: the front-most of its others
    EXPECT_EQ(target(20, std::nullopt), "none");  // only a minimised window
}

TEST(KwinWindowRulesTest, TheActiveWindowReport) {
    const auto active = parseActiveWindow(R"({"id": "{x}", "pid": 40, "x11": 4194304, "kind": "normal"})");
    ASSERT_TRUE(active);
    EXPECT_EQ(trustedPid(*active, {}), std::nullopt);
    EXPECT_EQ(trustedPid(*active, {{4194304u, 41}}), 41);
    const auto none = parseActiveWindow("{}");
    ASSERT_TRUE(none);
    EXPECT_EQ(trustedPid(*none, {}), std::nullopt);
    EXPECT_FALSE(parseActiveWindow("not json"));
}

}  // namespace
