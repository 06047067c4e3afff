// SPDX-License-Identifier: MIT
// The data folders the environment names and the desktop entry registry, over
// the fixture tree in tests/fixtures/desktop (a root with /usr, /home and /proc).
#include "xdg_desktop_registry.h"

#include <gtest/gtest.h>

#include <map>

#include "desktop_fixture.h"

namespace {

using namespace platform::xdg;
using Maybe = std::optional<std::string>;
using Strings = std::vector<std::string>;

using tests::fixtureLayout;
using tests::kRoot;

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

}  // namespace
