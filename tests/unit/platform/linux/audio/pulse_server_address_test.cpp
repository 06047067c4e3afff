// SPDX-License-Identifier: MIT
#include "pulse_server_address.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace {

using namespace platform::pulse;
using std::nullopt;

class FakeFiles final : public FileProbe {
public:
    std::map<std::string, std::uint64_t> files;
    std::optional<std::uint64_t> regularFileSize(const std::string& path) const override {
        const auto found = files.find(path);
        return found == files.end() ? nullopt : std::optional(found->second);
    }
};

// The addresses as the library spells them; a network one with what we connect to.
std::vector<std::string> spelled(const std::vector<ServerAddress>& addresses) {
    std::vector<std::string> out;
    for (const auto& a : addresses) {
        if (a.socketPath) {
            out.push_back("unix " + *a.socketPath);
            continue;
        }
        out.push_back(std::string(a.ipv4 && a.ipv6 ? "tcp "
                                  : a.ipv4         ? "tcp4 "
                                                   : "tcp6 ") +
                      a.host + " " + std::to_string(a.port));
    }
    return out;
}

TEST(PulseServerAddressTest, TheServersToTryInTheLibrarysOrder) {
    using Spelled = std::vector<std::string>;
    struct Case {
        const char* name;
        ClientEnvironment environment;
        ClientConfig config;
        Spelled addresses;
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
    const std::string user = "unix /run/user/1000/pulse/native", system = "unix /var/run/pulse/native";
    ClientEnvironment legacy;
    legacy.home = "/home/u";
    ClientEnvironment runtimePath = xdg("/run/user/1000");
    runtimePath.pulseRuntimePath = "/srv/pulse";
    const ClientConfig none;
    const ClientConfig conf{"unix:/conf/native tcp:127.0.0.1", nullopt};
    const Case cases[] = {
        {"the user's runtime socket, then the system's", xdg("/run/user/1000"), none, {user, system}},
        {"PULSE_RUNTIME_PATH wins", runtimePath, none, {"unix /srv/pulse/native", system}},
        {"empty XDG_RUNTIME_DIR: the system socket", xdg(""), none, {system}},
        {"no XDG_RUNTIME_DIR: the system socket", xdg(nullopt), none, {system}},
        {"no XDG_RUNTIME_DIR: a server's folder in the config folder",
         legacy,
         none,
         {"unix /home/u/.config/pulse/m-1-runtime/native", system}},
        {"a relative runtime folder is not looked up", xdg("run/user/1000"), none, {system}},
        {"PULSE_SERVER as a path", server("/tmp/other"), none, {"unix /tmp/other"}},
        {"PULSE_SERVER's entries in order, stale ones included",
         server(" unix:/tmp/gone\t unix:/tmp/other\n"),
         none,
         {"unix /tmp/gone", "unix /tmp/other"}},
        {"PULSE_SERVER on this machine", server("{m-1}unix:/tmp/other"), none, {"unix /tmp/other"}},
        {"PULSE_SERVER on another machine", server("{m-2}unix:/tmp/other /tmp/x"), none, {"unix /tmp/x"}},
        {"network addresses",
         server("tcp:sound.example:4713 tcp6:[::1]:5000 [fe80::1] host 10.0.0.1:99 tcp4:h"),
         none,
         {"tcp4 sound.example 4713", "tcp6 ::1 5000", "tcp fe80::1 4713", "tcp host 4713", "tcp 10.0.0.1 99",
          "tcp4 h 4713"}},
        {"malformed entries are passed over",
         server("tcp:host:port [::1 [::1]x unix:rel /tmp/x"),
         none,
         {"unix /tmp/x"}},
        {"empty PULSE_SERVER lists nothing, as the library refuses it", server(" "), none, {}},
        {"PULSE_SERVER comes before client.conf", server("/tmp/x"), conf, {"unix /tmp/x"}},
        {"client.conf's default-server replaces the defaults",
         xdg("/run/user/1000"),
         conf,
         {"unix /conf/native", "tcp4 127.0.0.1 4713"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(spelled(serverAddresses(c.environment, c.config, "m-1")), c.addresses);
    }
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
        EXPECT_EQ(cookieFile(environment, ClientConfig{}, files), c.cookie);
    }

    FakeFiles files;
    files.files = {{"/conf/cookie", 256}, {config, 256}};
    ClientEnvironment environment;
    environment.home = "/home/u";
    const ClientConfig named{nullopt, "/conf/cookie"};
    EXPECT_EQ(cookieFile(environment, named, files), "/conf/cookie") << "client.conf's cookie-file comes first";
    files.files.erase("/conf/cookie");
    EXPECT_EQ(cookieFile(environment, named, files), config) << "one that is not there passes on";
}

}  // namespace
