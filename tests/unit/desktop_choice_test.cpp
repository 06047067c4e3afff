// SPDX-License-Identifier: MIT
#include "desktop_choice.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::desktop;

TEST(DesktopChoiceTest, TheWaylandSocketAsAClientWouldFindIt) {
    struct Case {
        Environment environment;
        std::optional<std::string> path;
        bool named;
    };
    const Case cases[] = {
        {{"wayland-1", "/run/user/1000", ":0", {}}, "/run/user/1000/wayland-1", true},
        {{"/tmp/compositor", {}, {}, {}}, "/tmp/compositor", true},
        // Named but unreachable: still a Wayland session, so never X11.
        {{"wayland-1", {}, ":0", {}}, "", true},
        // Unnamed: the default socket, which counts only if a compositor answers there.
        {{{}, "/run/user/1000", ":0", {}}, "/run/user/1000/wayland-0", false},
        {{"", "/run/user/1000", {}, {}}, "/run/user/1000/wayland-0", false},
        {{{}, {}, ":0", {}}, std::nullopt, false},
        {{{}, "", ":0", {}}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto socket = waylandSocket(c.environment);
        ASSERT_EQ(socket.has_value(), c.path.has_value()) << c.environment.waylandDisplay.value_or("(unset)");
        if (!socket) continue;
        EXPECT_EQ(socket->path, *c.path);
        EXPECT_EQ(socket->named, c.named) << socket->path;
    }
    EXPECT_TRUE(hasXDisplay({{}, {}, ":0", {}}));
    EXPECT_FALSE(hasXDisplay({{}, {}, "", {}}));
    EXPECT_FALSE(hasXDisplay({}));
}

TEST(DesktopChoiceTest, CurrentDesktopOrdersTheTriesButEveryCandidateIsTried) {
    constexpr std::string_view sway[] = {"sway"}, kde[] = {"KDE"}, gnome[] = {"GNOME"};
    const Candidate candidates[] = {{"sway", sway}, {"kwin", kde}, {"gnome", gnome}};
    struct Case {
        std::optional<std::string> currentDesktop;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {std::nullopt, {0, 1, 2}},   {"KDE", {1, 0, 2}},
        {"ubuntu:GNOME", {2, 0, 1}}, {"gnome:kde", {2, 1, 0}},  // names compare without regard to case
        {"Hyprland", {0, 1, 2}},     {"::", {0, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tryOrder(candidates, c.currentDesktop), c.order) << c.currentDesktop.value_or("(unset)");
}

}  // namespace
