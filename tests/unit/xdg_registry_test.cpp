// SPDX-License-Identifier: MIT
// The data folders the environment names, the desktop entry registry and the
// application of a process, over the fixture tree in tests/fixtures/desktop
// (a root with /usr, /home and /proc).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "procfs_process_records.h"
#include "xdg_desktop_registry.h"

namespace {

using namespace platform::xdg;
using Maybe = std::optional<std::string>;
using Strings = std::vector<std::string>;

const std::string kRoot = FIXTURES_DIR "/desktop";

XdgLayout fixtureLayout(std::vector<std::string> localeKeys = {}) {
    return {kRoot, {"/home/user/.local/share", "/usr/share"}, {"/usr/local/bin", "/usr/bin"}, std::move(localeKeys)};
}

TEST(XdgLayoutTest, FollowsTheBaseDirectoryDefaults) {
    const auto layoutOf = [](std::map<std::string, std::string> variables) {
        return xdgLayout("/root", [variables](const char* name) -> const char* {
            const auto found = variables.find(name);
            return found == variables.end() ? nullptr : found->second.c_str();
        });
    };
    const XdgLayout defaults = layoutOf({{"HOME", "/home/user"}});
    EXPECT_EQ(defaults.root, "/root");
    EXPECT_EQ(defaults.dataDirs, (Strings{"/home/user/.local/share", "/usr/local/share", "/usr/share"}));
    EXPECT_EQ(defaults.searchPath, (Strings{"/bin", "/usr/bin"}));
    EXPECT_EQ(defaults.localeKeys, Strings{});

    const XdgLayout set = layoutOf({{"HOME", "/home/user"},
                                    {"XDG_DATA_HOME", "/data/home/"},
                                    {"XDG_DATA_DIRS", "/a:relative:/b/::"},
                                    {"PATH", "/usr/bin:.::/opt/bin"},
                                    {"LC_MESSAGES", "de_AT.UTF-8"}});
    EXPECT_EQ(set.dataDirs, (Strings{"/data/home", "/a", "/b"})) << "relative folders are left out";
    EXPECT_EQ(set.searchPath, (Strings{"/usr/bin", "/opt/bin"}));
    EXPECT_EQ(set.localeKeys, (Strings{"de_AT", "de"}));
    EXPECT_EQ(layoutOf({{"LANGUAGE", "fr:de"}, {"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "C"}}).localeKeys, Strings{})
        << "LC_MESSAGES decides the locale before LANG";
    EXPECT_EQ(layoutOf({{"LANGUAGE", "fr:de"}, {"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "C"}}).localeKeys,
              (Strings{"fr", "de"}));

    EXPECT_EQ(layoutOf({{"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", ""}}).dataDirs,
              (Strings{"/usr/local/share", "/usr/share"}))
        << "no HOME, no valid data home: only the system folders";
}

TEST(DesktopEntryRegistryTest, FindsEntriesByDesktopFileId) {
    DesktopEntryRegistry registry(fixtureLayout());
    const DesktopEntry* own = registry.entry("org.example.Recorder");
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->name, Maybe("My Recorder")) << "the data home comes before the system folders";
    ASSERT_NE(registry.entry("kde-org.example.Editor"), nullptr) << "a subfolder's name joins the id with '-'";
    EXPECT_EQ(registry.entry("org.example.Editor"), nullptr);
    EXPECT_NE(registry.entry("org.example.Unlisted"), nullptr) << "a NoDisplay entry still identifies";
    EXPECT_EQ(registry.entry("org.example.Masked"), nullptr) << "the data home's Hidden entry deletes the system's";
    EXPECT_EQ(registry.entry("org.example.Retired"), nullptr) << "a Hidden entry names nothing";
    EXPECT_EQ(registry.entry("org.example.Website"), nullptr) << "a link is no application";
    EXPECT_EQ(registry.entry("org.example.Missing"), nullptr);
}

TEST(DesktopEntryRegistryTest, TheOneEntryThatRunsAnExecutable) {
    DesktopEntryRegistry registry(fixtureLayout());
    const struct {
        const char* program;
        Maybe id;
    } cases[] = {
        {"/usr/bin/recorder", std::nullopt},                // also reached through the recorder-alias link: two entries
        {"/usr/bin/editor", "kde-org.example.Editor"},      // a Hidden entry that runs it too does not count
        {"/usr/bin/office", std::nullopt},                  // writer and calc
        {"/usr/bin/unlistedprog", "org.example.Unlisted"},  // an absolute Exec
        {"/usr/bin/maskedprog", std::nullopt},              // its one entry deleted by a Hidden one
        {"/opt/My App/bin/my app", "org.example.Quoted"},   // a quoted one
        {"/usr/bin/trytool", "org.example.Try"},            // TryExec, where Exec runs a shell
        {"/usr/bin/sh", "org.example.Try"},                 // Exec's first word, whatever follows it
        {"/home/user/Apps/Tool.AppImage", "org.example.Tool"},
        {"/usr/bin/nothing", std::nullopt},
        {"/usr/bin/plainfile", std::nullopt},                 // not executable: no program at all
        {"/usr/bin/actiontool", std::nullopt},                // run only by an action, not by the app
        {"/usr/local/bin/shadowed", "org.example.Shadowed"},  // the first folder of PATH that has it
        {"/usr/bin/shadowed", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(registry.soleEntryRunning(c.program), c.id) << c.program;
}

TEST(DesktopEntryRegistryTest, EveryProgramIsAnsweredFromOneReadingOfTheEntries) {
    // Lookups after the first, in any order, give what a fresh registry gives.
    DesktopEntryRegistry shared(fixtureLayout());
    for (const char* program : {"/usr/bin/editor", "/usr/bin/recorder", "/usr/bin/trytool", "/usr/bin/editor",
                                "/usr/bin/recorder-alias", "/usr/local/bin/editor"}) {
        DesktopEntryRegistry fresh(fixtureLayout());
        EXPECT_EQ(shared.soleEntryRunning(program), fresh.soleEntryRunning(program)) << program;
    }
    EXPECT_EQ(shared.entry("kde-org.example.Editor")->name, Maybe("Editor")) << "the Name is read for the match";
}

TEST(DesktopEntryRegistryTest, ReadingAheadInStepsChangesNoAnswer) {
    // However far the reading got while the run waited, lookups finish it
    // and answer as a registry that read nothing ahead.
    const char* programs[] = {"/usr/bin/recorder",      "/usr/bin/editor",  "/usr/bin/office",
                              "/usr/bin/unlistedprog",  "/usr/bin/trytool", "/home/user/Apps/Tool.AppImage",
                              "/usr/local/bin/shadowed"};
    std::size_t steps = 0;
    for (DesktopEntryRegistry whole(fixtureLayout()); whole.prepareLookupByExecutable();) ++steps;
    ASSERT_GT(steps, 2u) << "the listing, then an entry a step";
    for (const std::size_t ahead : {std::size_t(1), std::size_t(2), steps / 2, steps, steps + 3}) {
        SCOPED_TRACE("steps ahead: " + std::to_string(ahead));
        DesktopEntryRegistry prepared(fixtureLayout());
        for (std::size_t i = 0; i < ahead; ++i) EXPECT_EQ(prepared.prepareLookupByExecutable(), i < steps);
        EXPECT_EQ(prepared.entry("kde-org.example.Editor")->name, Maybe("Editor"));
        for (const char* program : programs) {
            DesktopEntryRegistry fresh(fixtureLayout());
            EXPECT_EQ(prepared.soleEntryRunning(program), fresh.soleEntryRunning(program)) << program;
        }
        EXPECT_FALSE(prepared.prepareLookupByExecutable()) << "a lookup leaves nothing to prepare";
    }
}

TEST(DesktopEntryRegistryTest, PathSearchTakesTheFirstExecutableFile) {
    // With /usr/bin first, "recorder" resolves there; with a path that has no
    // such program, no entry runs it.
    XdgLayout layout = fixtureLayout();
    layout.searchPath = {"/opt"};
    DesktopEntryRegistry registry(layout);
    EXPECT_EQ(registry.soleEntryRunning("/usr/bin/editor"), std::nullopt);
    EXPECT_EQ(registry.soleEntryRunning("/usr/bin/unlistedprog"), Maybe("org.example.Unlisted"));
}

TEST(DesktopEntryRegistryTest, AHiddenEntryDeletesOnlyForTheFoldersAfterIt) {
    // Without the data home, the system entry that its Hidden one deletes is there.
    XdgLayout layout = fixtureLayout();
    layout.dataDirs = {"/usr/share"};
    DesktopEntryRegistry system(layout);
    ASSERT_NE(system.entry("org.example.Masked"), nullptr);
    EXPECT_EQ(system.soleEntryRunning("/usr/bin/maskedprog"), Maybe("org.example.Masked"));
    // With the data home after the system folders, its Hidden entry comes too late.
    layout.dataDirs = {"/usr/share", "/home/user/.local/share"};
    DesktopEntryRegistry late(layout);
    EXPECT_NE(late.entry("org.example.Masked"), nullptr);
    EXPECT_EQ(late.soleEntryRunning("/usr/bin/maskedprog"), Maybe("org.example.Masked"));
}

// PATH's folders as exec searches them, with the same answers while a
// folder is asked name by name and once it has been listed.
TEST(ProgramSearchTest, FindsTheFirstExecutableFileOfTheName) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("program-search-" + std::to_string(getpid()));
    const auto file = [&](const fs::path& path, fs::perms perms) {
        fs::create_directories((root / path).parent_path());
        { std::ofstream created(root / path); }
        fs::permissions(root / path, perms);
    };
    file("small/tool", fs::perms::owner_read);  // there, but no program: the search goes on
    file("small/.hidden", fs::perms::owner_all);
    file("big/tool", fs::perms::owner_all);
    file("big/big-only", fs::perms::owner_all);
    for (int i = 0; i < 1500; ++i) file("big/filler-" + std::to_string(i), fs::perms::owner_read);
    fs::create_directory_symlink("small", root / "alias");

    const auto identity = [&](const char* path) { return platform::executableFile(AT_FDCWD, (root / path).c_str()); };
    const auto expectAnswers = [&](platform::ProgramSearch& search, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(search.find("tool"), identity("big/tool"));
        EXPECT_EQ(search.find(".hidden"), identity("small/.hidden"));
        EXPECT_EQ(search.find("big-only"), identity("big/big-only"));
        EXPECT_EQ(search.find("filler-7"), std::nullopt) << "not executable";
        EXPECT_EQ(search.find("nothing"), std::nullopt);
        EXPECT_EQ(search.find(""), std::nullopt);
        EXPECT_EQ(search.find(".."), std::nullopt);
    };
    const auto askMany = [](platform::ProgramSearch& search, int count) {
        for (int i = 0; i < count; ++i) search.find("absent-" + std::to_string(i));
    };
    platform::ProgramSearch search(root.string(), {"/small", "/alias", "/missing", "/big"});
    expectAnswers(search, "every folder asked name by name");
    askMany(search, 100);
    expectAnswers(search, "the small folder listed");
    askMany(search, 3000);
    expectAnswers(search, "the big folder listed too");

    platform::ProgramSearch bigFirst(root.string(), {"/big", "/small"});
    EXPECT_EQ(bigFirst.find("tool"), identity("big/tool"));
    EXPECT_EQ(bigFirst.find(".hidden"), identity("small/.hidden"));
    fs::remove_all(root);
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

TEST(ProcessRecordsTest, AFifoInARecordsPlaceIsNoRecordAndNoWait) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("records-" + std::to_string(getpid()));
    fs::create_directories(root / "proc/300/root");
    fs::create_directories(root / "share/applications");
    ASSERT_EQ(mkfifo((root / "proc/300/root/.flatpak-info").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((root / "share/applications/org.example.Fifo.desktop").c_str(), 0600), 0);

    platform::ProcfsProcessRecords records(root.string(), 300, std::nullopt);
    EXPECT_EQ(records.flatpakInfo(), std::nullopt);
    fs::create_directories(root / "bin");
    { std::ofstream program(root / "bin/program"); }
    fs::permissions(root / "bin/program", fs::perms::owner_all);

    DesktopEntryRegistry registry({root.string(), {"/share"}, {"/bin"}, {}});
    EXPECT_EQ(registry.entry("org.example.Fifo"), nullptr);
    EXPECT_EQ(registry.soleEntryRunning("/bin/program"), std::nullopt) << "the listing reads no fifo either";
    fs::remove_all(root);
}

TEST(SandboxProcessesTest, FindsTheAppsProcessesByTheirInnermostPid) {
    const auto found = [](const char* appId, std::int32_t namespacePid) {
        auto pids = platform::flatpakProcessesWithNamespacePid(kRoot, appId, namespacePid);
        std::sort(pids.begin(), pids.end());
        return pids;
    };
    using Pids = std::vector<std::int32_t>;
    EXPECT_EQ(found("org.example.Flat", 2), Pids{201}) << "202 is another app's, 203 is in no namespace";
    EXPECT_EQ(found("org.example.Flat", 5), (Pids{204, 205})) << "the last NSpid counts, however deep";
    EXPECT_EQ(found("org.example.Flat", 17), Pids{});
    EXPECT_EQ(found("org.example.Other", 2), Pids{202});
}

}  // namespace
