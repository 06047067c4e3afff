// SPDX-License-Identifier: MIT
#include "pulse_server_address.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace platform::pulse;
using std::nullopt;

class FakeFiles final : public FileProbe {
public:
    std::set<std::string> sockets;
    std::map<std::string, std::uint64_t> files;
    bool isSocket(const std::string& path) const override { return sockets.count(path) > 0; }
    std::optional<std::uint64_t> regularFileSize(const std::string& path) const override {
        const auto found = files.find(path);
        return found == files.end() ? nullopt : std::optional(found->second);
    }
};

TEST(PulseServerAddressTest, TheFirstSocketThatExistsAndNothingElse) {
    struct Case {
        const char* name;
        ClientEnvironment environment;
        std::optional<std::string> address, socketPath;
    };
    auto xdg = [](std::optional<std::string> dir) {
        ClientEnvironment e;
        e.xdgRuntimeDir = dir;
        return e;
    };
    auto server = [](std::string list) {
        ClientEnvironment e;
        e.pulseServer = list;
        e.xdgRuntimeDir = "/run/user/1000";
        return e;
    };
    ClientEnvironment legacy;
    legacy.home = "/home/u";
    const std::string legacySocket = "/home/u/.config/pulse/m-1-runtime/native";
    ClientEnvironment runtimePath = xdg("/run/user/1000");
    runtimePath.pulseRuntimePath = "/srv/pulse";
    const Case cases[] = {
        {"the user's runtime socket", xdg("/run/user/1000"), "unix:/run/user/1000/pulse/native",
         "/run/user/1000/pulse/native"},
        {"PULSE_RUNTIME_PATH wins", runtimePath, "unix:/srv/pulse/native", "/srv/pulse/native"},
        {"runtime folder without a socket: the system socket", xdg("/run/user/1001"), "unix:/var/run/pulse/native",
         "/var/run/pulse/native"},
        {"empty XDG_RUNTIME_DIR: the system socket", xdg(""), "unix:/var/run/pulse/native", "/var/run/pulse/native"},
        {"no XDG_RUNTIME_DIR: the system socket", xdg(nullopt), "unix:/var/run/pulse/native", "/var/run/pulse/native"},
        {"no XDG_RUNTIME_DIR: a server's folder in the config folder", legacy, "unix:" + legacySocket, legacySocket},
        {"a relative runtime folder is not looked up", xdg("run/user/1000"), "unix:/var/run/pulse/native",
         "/var/run/pulse/native"},
        {"PULSE_SERVER as a path", server("/tmp/other"), "unix:/tmp/other", "/tmp/other"},
        {"PULSE_SERVER with unix:", server("unix:/tmp/other"), "unix:/tmp/other", "/tmp/other"},
        {"PULSE_SERVER's first usable entry", server("unix:/tmp/gone  unix:/tmp/other"), "unix:/tmp/other",
         "/tmp/other"},
        {"PULSE_SERVER on this machine", server("{m-1}unix:/tmp/other"), "unix:/tmp/other", "/tmp/other"},
        {"PULSE_SERVER on another machine", server("{m-2}unix:/tmp/other"), nullopt, nullopt},
        {"PULSE_SERVER over the network", server("tcp:sound.example:4713"), "tcp:sound.example:4713", nullopt},
        {"PULSE_SERVER without a socket replaces the defaults", server("unix:/tmp/gone"), nullopt, nullopt},
        {"empty PULSE_SERVER is no PULSE_SERVER", server(""), "unix:/run/user/1000/pulse/native",
         "/run/user/1000/pulse/native"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.sockets = {"/run/user/1000/pulse/native", "/srv/pulse/native", "/tmp/other", kSystemSocket, legacySocket};
        const auto address = serverAddress(c.environment, "m-1", files);
        EXPECT_EQ(address ? std::optional(address->address) : nullopt, c.address);
        EXPECT_EQ(address ? address->socketPath : nullopt, c.socketPath);
    }
}

TEST(PulseServerAddressTest, NoSocketAnywhereIsNoAddress) {
    ClientEnvironment environment;
    environment.xdgRuntimeDir = "/run/user/1000";
    EXPECT_EQ(serverAddress(environment, "m-1", FakeFiles()), nullopt);
}

TEST(PulseServerAddressTest, OnlyACookieOfTheRightSizeIsHandedOver) {
    struct Case {
        const char* name;
        std::map<std::string, std::uint64_t> files;
        std::optional<std::string> named, configHome, cookie;
    };
    const std::string config = "/home/u/.config/pulse/cookie", legacy = "/home/u/.pulse-cookie";
    const Case cases[] = {
        {"the config folder's", {{config, 256}, {legacy, 256}}, nullopt, nullopt, config},
        {"an empty one is passed over", {{config, 0}, {legacy, 256}}, nullopt, nullopt, legacy},
        {"a short one is passed over", {{config, 100}}, nullopt, nullopt, nullopt},
        {"a long one is passed over", {{config, 257}}, nullopt, nullopt, nullopt},
        {"none at all", {}, nullopt, nullopt, nullopt},
        {"XDG_CONFIG_HOME", {{"/cfg/pulse/cookie", 256}, {config, 256}}, nullopt, "/cfg", "/cfg/pulse/cookie"},
        {"PULSE_COOKIE", {{"/k", 256}, {config, 256}}, "/k", nullopt, "/k"},
        {"PULSE_COOKIE empty file: no other is looked for", {{"/k", 0}, {config, 256}}, "/k", nullopt, nullopt},
        {"PULSE_COOKIE missing", {{config, 256}}, "/k", nullopt, nullopt},
        {"PULSE_COOKIE relative", {{"k", 256}}, "k", nullopt, nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeFiles files;
        files.files = c.files;
        ClientEnvironment environment;
        environment.home = "/home/u";
        environment.pulseCookie = c.named;
        environment.xdgConfigHome = c.configHome;
        EXPECT_EQ(cookieFile(environment, files), c.cookie);
    }
}

}  // namespace
