// SPDX-License-Identifier: MIT
// Which desktop entry a process is: the rules over its records, and over the
// records of the fixture tree's processes.
#include "xdg_application_rules.h"

#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "procfs_process_records.h"
#include "xdg_desktop_registry.h"

namespace {

using namespace platform::xdg;
using tests::fixtureLayout;
using tests::kRoot;
using Maybe = std::optional<std::string>;
using Strings = std::vector<std::string>;

TEST(ProcessRecordRulesTest, DesktopFileIdsCannotWalkTheFileSystem) {
    for (const char* id : {"org.gnome.Terminal", "firefox-esr", "firefox_firefox", "gtk+-demo", "a"})
        EXPECT_TRUE(isDesktopFileId(id)) << id;
    for (const char* id : {"", "../etc/passwd", "a/b", ".hidden", "a..b", "a.", "sp ace", "new\nline"})
        EXPECT_FALSE(isDesktopFileId(id)) << id;
}

TEST(ProcessRecordRulesTest, FlatpakInfoGivesTheAppAndItsDeployedFolder) {
    const auto instance = parseFlatpakInfo(
        "[Application]\nname=org.example.App\nruntime=runtime/x\n\n[Instance]\n"
        "app-path=/home/u/.local/share/flatpak/app/org.example.App/x86_64/stable/abc/files\n");
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->appId, "org.example.App");
    EXPECT_EQ(instance->appFolder, Maybe("/home/u/.local/share/flatpak/app/org.example.App/current/active"));

    const auto bare = parseFlatpakInfo("[Application]\nname=org.example.App\n");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->appFolder, std::nullopt);
    EXPECT_FALSE(parseFlatpakInfo("[Runtime]\nname=org.example.Platform\n")) << "a runtime is no app";
    EXPECT_FALSE(parseFlatpakInfo("[Application]\nname=../../x\n"));
    EXPECT_FALSE(parseFlatpakInfo("[Application]\nruntime=x\n[Other]\nname=org.example.App\n"));
}

TEST(ProcessRecordRulesTest, SnapUnitsNameTheSnapAndItsApp) {
    const struct {
        const char* cgroups;
        Maybe desktopId;
    } cases[] = {
        {"0::/user.slice/user@1000.service/app.slice/snap.firefox.firefox-2b3c8d9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f.scope\n",
         "firefox_firefox"},
        {"0::/user.slice/snap.vlc.vlc.2b3c8d9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f.scope\n", "vlc_vlc"},  // older form
        {"0::/system.slice/snap.lxd.daemon.service\n", "lxd_daemon"},
        {"0::/user.slice/snap.my-snap.my-app-2b3c8d9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f.scope\n", "my-snap_my-app"},
        {"0::/user.slice/snap.foo.hook.configure-2b3c8d9e-1a2b-4c3d-8e9f-0a1b2c3d4e5f.scope\n", std::nullopt},
        {"12:pids:/user.slice\n1:name=systemd:/user.slice/snap.vlc.vlc.1.scope\n0::/user.slice\n", "vlc_vlc"},  // v1
        {"0::/user.slice/session-2.scope\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto snap = snapOfCgroups(c.cgroups);
        EXPECT_EQ(snap ? Maybe(snap->snap + "_" + snap->app) : std::nullopt, c.desktopId) << c.cgroups;
    }
}

TEST(ProcessRecordRulesTest, AppUnitsGiveTheirIdsBestFirst) {
    const struct {
        const char* unit;
        Strings ids;
    } cases[] = {
        {"app-gnome-org.gnome.Terminal-12345.scope",
         {"org.gnome.Terminal", "gnome-org.gnome.Terminal", "org.gnome.Terminal-12345",
          "gnome-org.gnome.Terminal-12345"}},
        {"app-org.kde.konsole-3a1b2c.scope", {"org.kde.konsole", "3a1b2c", "org.kde.konsole-3a1b2c"}},
        {"app-firefox\\x2desr@0f1e2d3c.service", {"firefox-esr"}},
        {"app-gnome-org.gnome.Terminal@3a1b.service", {"org.gnome.Terminal", "gnome-org.gnome.Terminal"}},
        {"app-gnome-firefox\\x2desr-77.scope",
         {"firefox-esr", "gnome-firefox-esr", "firefox-esr-77", "gnome-firefox-esr-77"}},
        {"app-evil\\x2f..\\x2fetc-1.scope", {"1"}},  // an unescaped "/" is never an id
        {"app.slice", {}},
        {"session-2.scope", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(systemdUnitAppIds("0::/user.slice/user@1000.service/app.slice/" + std::string(c.unit) + "\n"), c.ids)
            << c.unit;
    // The innermost unit decides.
    EXPECT_EQ(systemdUnitAppIds("0::/app-outer-1.scope/app-inner-2.scope\n").front(), "inner");
    EXPECT_EQ(systemdUnescape("a\\x2db\\x2Fc\\xZZ\\x2"), "a-b/c\\xZZ\\x2");
}

TEST(ProcessRecordRulesTest, StatusAndEnvironmentFields) {
    EXPECT_EQ(namespacePids("Name:\tx\nNSpid:\t4711\t12\t2\nPPid:\t1\n"), (std::vector<std::int32_t>{4711, 12, 2}));
    EXPECT_EQ(namespacePids("NSpid:\t4711\n"), (std::vector<std::int32_t>{4711}));
    EXPECT_EQ(namespacePids("Name:\tx\n"), std::vector<std::int32_t>{});
    EXPECT_EQ(namespacePids("NSpid:\t4711\tx\n"), std::vector<std::int32_t>{});

    using namespace std::string_literals;
    const std::string environ = "HOME=/home/u\0APPIMAGE=/a/b.AppImage\0XAPPIMAGE=no\0EMPTY=\0"s;
    EXPECT_EQ(environmentValue(environ, "APPIMAGE"), Maybe("/a/b.AppImage"));
    EXPECT_EQ(environmentValue(environ, "EMPTY"), Maybe(""));
    EXPECT_EQ(environmentValue(environ, "APPDIR"), std::nullopt);
}

struct ProcessCase {
    std::int32_t pid;
    Maybe serverAppId;
    bool vouched;  // the server's own app id, not only the client's word
    Maybe id, name, folder;
};

void PrintTo(const ProcessCase& c, std::ostream* out) {
    *out << "pid " << c.pid;
}

class IdentifyApplicationTest : public testing::TestWithParam<ProcessCase> {};

TEST_P(IdentifyApplicationTest, NamesTheEntryTheRecordsPointAt) {
    const ProcessCase& c = GetParam();
    DesktopEntryRegistry registry(fixtureLayout({"de_DE", "de"}));
    platform::ProcfsProcessRecords records(
        kRoot, c.pid, c.serverAppId ? std::optional(ServerAppId{*c.serverAppId, c.vouched}) : std::nullopt);
    const auto application = identifyApplication(records, registry);
    EXPECT_EQ(application ? Maybe(application->desktopId) : std::nullopt, c.id);
    EXPECT_EQ(application ? application->name : std::nullopt, c.name);
    EXPECT_EQ(application ? application->folder : std::nullopt, c.folder);
}

INSTANTIATE_TEST_SUITE_P(
    FixtureProcesses, IdentifyApplicationTest,
    testing::Values(
        // Flatpak: the sandbox's record, with the deployed folder.
        ProcessCase{101, std::nullopt, false, "org.example.Flat", "Flat App",
                    "/var/lib/flatpak/app/org.example.Flat/current/active"},
        // Snap: NAME_APP, with the snap's folder.
        ProcessCase{102, std::nullopt, false, "firefox_firefox", "Firefox", "/snap/firefox/current"},
        // The launcher's scope, with an escaped id in a subfolder; its executable would match nothing.
        ProcessCase{103, std::nullopt, false, "kde-org.example.Editor", "Editor", std::nullopt},
        // Only the executable: "recorder" is run by two entries, the alias link included.
        ProcessCase{104, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
        // The sound server's own app id, localised; it wins over the executable rule.
        ProcessCase{104, "org.example.Try", true, "org.example.Try", "Try Tool", std::nullopt},
        // The client's word alone names only an entry that runs its program.
        ProcessCase{104, "org.example.Try", false, std::nullopt, std::nullopt, std::nullopt},
        ProcessCase{104, "org.example.Recorder", false, "org.example.Recorder", "My Recorder", std::nullopt},
        ProcessCase{104, "org.example.Wrapped", false, std::nullopt, std::nullopt, std::nullopt},
        // A program started by its entry's wrapper script, which names it.
        ProcessCase{111, "org.example.Wrapped", false, "org.example.Wrapped", "Wrapped Browser", std::nullopt},
        ProcessCase{111, "org.example.Lookalike", false, std::nullopt, std::nullopt, std::nullopt},
        ProcessCase{104, "../../etc/passwd", false, std::nullopt, std::nullopt, std::nullopt},
        ProcessCase{104, "org.example.Masked", false, std::nullopt, std::nullopt, std::nullopt},  // a deleted entry
        ProcessCase{105, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
        // An AppImage started by a launcher: the scope names the entry, the image is its file.
        ProcessCase{106, std::nullopt, false, "firefox-esr", "Firefox ESR", "/home/user/Apps/Tool.AppImage"},
        // An AppImage known only by its image.
        ProcessCase{107, std::nullopt, false, "org.example.Tool", "Image Tool", "/home/user/Apps/Tool.AppImage"},
        // A program run from outside the image, with the variables it inherited from the app.
        ProcessCase{110, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
        // A sandbox naming an app without an entry: its executable is not asked.
        ProcessCase{108, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
        // A scope naming nothing installed; a replaced executable still matches.
        ProcessCase{109, std::nullopt, false, "org.example.Try", "Try Tool", std::nullopt},
        // No process at all: only the server's own app id names it.
        ProcessCase{999, "org.example.Recorder", true, "org.example.Recorder", "My Recorder", std::nullopt},
        ProcessCase{999, "org.example.Recorder", false, std::nullopt, std::nullopt, std::nullopt}));

TEST(IdentifyApplicationTest, NameFollowsTheLocale) {
    const struct {
        std::vector<std::string> keys;
        const char* name;
    } cases[] = {{{"de_CH", "de"}, "Tonufnahm"}, {{"de_DE", "de"}, "Tonaufnahme"}, {{}, "Sound Recorder"}};
    for (const auto& c : cases) {
        XdgLayout layout = fixtureLayout(c.keys);
        layout.dataDirs = {"/usr/share"};
        DesktopEntryRegistry registry(layout);
        platform::ProcfsProcessRecords records(kRoot, 104, ServerAppId{"org.example.Recorder", false});
        const auto application = identifyApplication(records, registry);
        ASSERT_TRUE(application);
        EXPECT_EQ(application->name, Maybe(c.name));
    }
}

}  // namespace
