// SPDX-License-Identifier: MIT
#include "desktop_choice.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::desktop;

TEST(DesktopChoiceTest, TheWaylandSocketAsAClientWouldFindIt) {
    struct Case {
        Environment environment;
        std::optional<std::string> path;
    };
    const Case cases[] = {
        {{"wayland-1", "/run/user/1000", ":0", {}}, "/run/user/1000/wayland-1"},
        {{"/tmp/compositor", {}, {}, {}}, "/tmp/compositor"},
        // Named but unreachable: still a Wayland session, so never X11.
        {{"wayland-1", {}, ":0", {}}, ""},
        // Unnamed (empty counts as unset): no default socket name stands in for the session's.
        {{{}, "/run/user/1000", ":0", {}}, std::nullopt},
        {{"", "/run/user/1000", {}, {}}, std::nullopt},
        {{{}, {}, ":0", {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto socket = waylandSocket(c.environment);
        ASSERT_EQ(socket.has_value(), c.path.has_value()) << c.environment.waylandDisplay.value_or("(unset)");
        if (socket) {
            EXPECT_EQ(socket->path, *c.path);
        }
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

// The compositor's executable picks the one interface to try; the variable
// orders the tries only for a program that names none.
TEST(DesktopChoiceTest, TheCompositorsExecutableChoosesTheInterface) {
    constexpr std::string_view sway[] = {"sway"}, kde[] = {"KDE"}, gnome[] = {"GNOME"};
    const Candidate candidates[] = {{"sway", sway}, {"kwin", kde}, {"gnome", gnome}};
    struct Case {
        std::optional<std::string> executable, currentDesktop;
        std::vector<std::size_t> tried;
    };
    const Case cases[] = {
        {"/usr/bin/sway", "KDE", {0}},
        {"/usr/bin/sway", "KDE:sway", {0}},
        {"/usr/bin/sway", "GNOME", {0}},
        {"/usr/bin/kwin_wayland", "sway", {1}},
        {"/tmp/copy/kwin_wayland", std::nullopt, {1}},
        {"/usr/bin/kwin_wayland_wrapper", std::nullopt, {1}},
        {"/usr/bin/gnome-shell", "KDE", {2}},
        {"/usr/bin/sway-session", "KDE", {1, 0, 2}},  // a name that is not sway's
        {"/usr/bin/python3", "GNOME", {2, 0, 1}},
        {std::nullopt, std::nullopt, {0, 1, 2}},  // the kernel would not tell
    };
    for (const Case& c : cases)
        EXPECT_EQ(backendsToTry(candidates, c.executable, c.currentDesktop), c.tried)
            << c.executable.value_or("(unknown)") << " " << c.currentDesktop.value_or("(unset)");
}

}  // namespace
