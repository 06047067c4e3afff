// SPDX-License-Identifier: MIT
// Which display an XWayland command line names, as /proc/PID/cmdline gives it.
#include "procfs_xwayland_display.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

using platform::xwaylandDisplayInCommandLine;

TEST(XwaylandDisplayTest, TheDisplayOfAnXwaylandCommandLine) {
    using namespace std::string_literals;
    const struct {
        std::string commandLine;
        std::optional<int> display;
    } cases[] = {
        {"Xwayland\0:1\0-rootless\0-core\0-listenfd\0032\0"s, 1},                 // sway's (wlroots)
        {"/usr/bin/Xwayland\0:0\0-auth\0/run/user/1000/xauth\0-rootless\0"s, 0},  // a path, KWin's
        {"Xwayland\0-rootless\0-terminate\0:12\0"s, 12},                          // the display after options
        {"Xwayland\0-rootless\0"s, std::nullopt},                                 // no display
        {"Xwayland\0:x\0"s, std::nullopt},
        {"Xwayland\0:-1\0"s, std::nullopt},
        {"Xvfb\0:1\0"s, std::nullopt},  // another X server
        {"/opt/Xwayland-wrapper\0:1\0"s, std::nullopt},
        {""s, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(xwaylandDisplayInCommandLine(c.commandLine), c.display) << c.commandLine;
}

TEST(XwaylandDisplayTest, AProcessParentIsTheKernels) {
    EXPECT_EQ(platform::parentOf(getpid()), getppid());
    EXPECT_EQ(platform::parentOf(0), std::nullopt);
}

}  // namespace
