// SPDX-License-Identifier: MIT
// client.conf read as the client library reads it: which files, in which
// order, and where a file's reading stops.
#include "pulse_client_config.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace platform::pulse;
using std::nullopt;
using Maybe = std::optional<std::string>;
using State = ConfigFileText::State;

// Files by path; a path mapped to nullopt is there but unreadable.
struct FakeConfigFiles {
    std::map<std::string, std::optional<std::string>> files;
    std::map<std::string, std::vector<std::string>> folders;
    ConfigReader reader() const {
        return [this](const std::string& path) -> ConfigFileText {
            const auto found = files.find(path);
            if (found == files.end()) return {State::missing, {}};
            if (!found->second) return {State::unreadable, {}};
            return {State::read, *found->second};
        };
    }
    ConfigFolderListing listing() const {
        return [this](const std::string& folder) {
            const auto found = folders.find(folder);
            return found == folders.end() ? std::vector<std::string>{} : found->second;
        };
    }
};

Maybe serverOf(std::string_view text, const FakeConfigFiles& files = {}) {
    ClientConfig config;
    applyClientConfig(text, "/etc/pulse/client.conf", files.reader(), config);
    return config.defaultServer;
}

TEST(PulseClientConfigTest, ADirectiveCountsUntilTheLineTheLibraryStopsAt) {
    const struct {
        const char* text;
        Maybe server;
    } cases[] = {
        {"default-server = unix:/a \n", "unix:/a"},
        {"  default-server=/a ; comment\n# default-server = /b\n", "/a"},
        {"default-server = /a\ndefault-server = /b\n", "/b"},  // the last one counts
        {"default-server = /a\ndefault-server =\n", nullopt},  // an empty value unsets it
        {"[General]\ndefault-server = /a\n", "/a"},            // any section but Properties
        {"autospawn = no\nenable-shm = Yes\nshm-size-bytes = 0x100\ndefault-server = /a\n", "/a"},
        {"default-server = /a\nno-such-directive = 1\ndefault-server = /b\n", "/a"},
        {"autospawn = maybe\ndefault-server = /a\n", nullopt},  // not a boolean
        {"shm-size-bytes = -1\ndefault-server = /a\n", nullopt},
        {"just words\ndefault-server = /a\n", nullopt},
        {"[General] \ndefault-server = /a\n", nullopt},  // a section header must end the line
        {"[Properties]\ndefault-server = /a\n", nullopt},
        {"default-server = /a#b\n", "/a"},
        {"default-server = /a", "/a"},  // no final newline
    };
    for (const auto& c : cases) EXPECT_EQ(serverOf(c.text), c.server) << c.text;

    // A line longer than the library's buffer is read in pieces: the first
    // sets a cut value, the second is no directive and stops the file.
    EXPECT_EQ(serverOf("default-server = /" + std::string(5000, 'a') + "\ndefault-server = /b\n"),
              "/" + std::string(4095 - 18, 'a'));
}

TEST(PulseClientConfigTest, IncludedFilesAreReadInPlace) {
    FakeConfigFiles files;
    files.files = {{"/etc/pulse/more.conf", "default-server = /included\n"},
                   {"/abs.conf", "default-server = /absolute\n"},
                   {"/bad.conf", "oops\n"},
                   {"/loop.conf", ".include /loop.conf\n"},
                   {"/locked.conf", nullopt}};
    EXPECT_EQ(serverOf(".include more.conf\n", files), "/included") << "relative to the including file";
    EXPECT_EQ(serverOf(".include /abs.conf\ndefault-server = /after\n", files), "/after");
    EXPECT_EQ(serverOf(".include /missing.conf\ndefault-server = /after\n", files), "/after");
    EXPECT_EQ(serverOf(".include /bad.conf\ndefault-server = /after\n", files), nullopt);
    EXPECT_EQ(serverOf(".include /locked.conf\ndefault-server = /after\n", files), nullopt);
    EXPECT_EQ(serverOf(".include /loop.conf\ndefault-server = /after\n", files), nullopt) << "and no crash";
}

TEST(PulseClientConfigTest, TheFilesTheLibraryReadsInItsOrder) {
    const std::string home = "/home/u/.config/pulse/client.conf", old = "/home/u/.pulse/client.conf",
                      system = kSystemClientConfig;
    const auto line = [](const char* server) { return std::string("default-server = ") + server + "\n"; };
    struct Case {
        const char* name;
        ClientConfigPlaces places;
        std::map<std::string, std::optional<std::string>> files;
        Maybe server;
    };
    const ClientConfigPlaces user{nullopt, nullopt, "/home/u"};
    const Case cases[] = {
        {"the user's file", user, {{home, line("/user")}, {system, line("/system")}}, "/user"},
        {"the old folder's first", user, {{old, line("/old")}, {home, line("/user")}}, "/old"},
        {"an unreadable one in the old folder passes on", user, {{old, nullopt}, {home, line("/user")}}, "/user"},
        {"without one, the system's", user, {{system, line("/system")}}, "/system"},
        {"the user's file without the directive hides the system's",
         user,
         {{home, "autospawn = no\n"}, {system, line("/system")}},
         nullopt},
        {"an unreadable user's file: none at all", user, {{home, nullopt}, {system, line("/system")}}, nullopt},
        {"PULSE_CLIENTCONFIG alone",
         {"/c.conf", nullopt, "/home/u"},
         {{"/c.conf", line("/named")}, {home, line("/user")}},
         "/named"},
        {"PULSE_CLIENTCONFIG not there: none at all",
         {"/c.conf", nullopt, "/home/u"},
         {{home, line("/user")}},
         nullopt},
        {"PULSE_CONFIG_PATH in place of the home folders",
         {nullopt, "/cfg", "/home/u"},
         {{"/cfg/client.conf", line("/path")}, {home, line("/user")}},
         "/path"},
        {"PULSE_CONFIG_PATH without the file: the system's",
         {nullopt, "/cfg", "/home/u"},
         {{home, line("/user")}, {system, line("/system")}},
         "/system"},
        {"no home: none at all", {nullopt, nullopt, nullopt}, {{system, line("/system")}}, nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeConfigFiles files;
        files.files = c.files;
        EXPECT_EQ(readClientConfig(c.places, files.reader(), files.listing()).defaultServer, c.server);
    }
}

TEST(PulseClientConfigTest, TheFolderBesideTheFileReadOverridesIt) {
    const std::string system = kSystemClientConfig, folder = system + ".d";
    FakeConfigFiles files;
    files.files = {{system, "default-server = /main\ncookie-file = /main-cookie\n"},
                   {folder + "/10-a.conf", "default-server = /a\n"},
                   {folder + "/20-b.conf", "oops\ndefault-server = /never\n"},
                   {"/home/u/.config/pulse/client.conf.d/x.conf", "default-server = /user-folder\n"}};
    files.folders = {{folder, {"10-a.conf", "20-b.conf"}}};
    const auto config = readClientConfig({nullopt, nullopt, "/home/u"}, files.reader(), files.listing());
    EXPECT_EQ(config.defaultServer, "/a") << "the folder's files in order, each stopping on its own";
    EXPECT_EQ(config.cookieFile, "/main-cookie");

    files.files.erase(system);
    EXPECT_EQ(readClientConfig({nullopt, nullopt, "/home/u"}, files.reader(), files.listing()).defaultServer, nullopt)
        << "without the file, its folder is not read either";
}

}  // namespace
