// SPDX-License-Identifier: MIT
// Reading Desktop Entry files.
#include "xdg_desktop_entry.h"

#include <gtest/gtest.h>

namespace {

using namespace platform::xdg;
using Strings = std::vector<std::string>;
using Maybe = std::optional<std::string>;

TEST(DesktopEntryTest, LocaleKeysGoFromTheMostSpecificToTheLanguage) {
    EXPECT_EQ(localeKeys("de_DE.UTF-8@euro"), (Strings{"de_DE@euro", "de_DE", "de@euro", "de"}));
    EXPECT_EQ(localeKeys("sr@latin"), (Strings{"sr@latin", "sr"}));
    EXPECT_EQ(localeKeys("pt_BR"), (Strings{"pt_BR", "pt"}));
    EXPECT_EQ(localeKeys("C.UTF-8"), Strings{});
    EXPECT_EQ(localeKeys("POSIX"), Strings{});
    EXPECT_EQ(localeKeys(""), Strings{});

    EXPECT_EQ(messagesLocale("fr_FR", "de_DE", "en_US"), "fr_FR");
    EXPECT_EQ(messagesLocale("", "de_DE", "en_US"), "de_DE") << "an empty variable counts as unset";
    EXPECT_EQ(messagesLocale(nullptr, nullptr, "en_US"), "en_US");
    EXPECT_EQ(messagesLocale(nullptr, nullptr, nullptr), "");
}

TEST(DesktopEntryTest, LanguageListComesBeforeTheLocaleUnlessTheLocaleIsC) {
    const struct {
        const char* language;
        const char* locale;
        Strings keys;
    } cases[] = {
        {"fr_CA:de", "en_US.UTF-8", {"fr_CA", "fr", "de"}},     // the list alone, not the locale after it
        {"de_DE:de:de_AT", "en_US", {"de_DE", "de", "de_AT"}},  // a key once, at its best place
        {"sr@latin::pt_BR.UTF-8:", "en_US", {"sr@latin", "sr", "pt_BR", "pt"}},
        {"C:fr", "en_US", {"fr"}},  // C in the list translates nothing
        {"", "de_AT", {"de_AT", "de"}},
        {nullptr, "de_AT", {"de_AT", "de"}},
        {"fr", "C", {}},
        {"fr", "C.UTF-8", {}},
        {"fr", "POSIX", {}},
        {"fr", "", {}},  // no locale at all is C
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayLocaleKeys(c.language, c.locale), c.keys)
            << (c.language ? c.language : "(unset)") << " / " << c.locale;
}

TEST(DesktopEntryTest, NameIsTheBestLocalisedOneOfTheMainGroup) {
    const std::string text =
        "# comment\n[Desktop Entry]\nType=Application\nName[de]=Tonaufnahme\nName=Recorder\n"
        "Name[de_CH]=Tonufnahm\nName[sr@latin]=Snima\\sc\nGenericName=Audio\nNameX=odd\n"
        "Exec=recorder %U\n\n[Desktop Action New]\nName=New\nName[fr]=Nouveau\nExec=other\n";
    const struct {
        const char* locale;
        const char* name;
    } cases[] = {
        {"de_DE.UTF-8", "Tonaufnahme"},  // down to the language
        {"de_CH.UTF-8", "Tonufnahm"},    // the country's own
        {"sr_RS@latin", "Snima c"},      // lang@MODIFIER, with \s unescaped
        {"fr_FR.UTF-8", "Recorder"},     // an action's translation is not the app's
        {"C", "Recorder"},
    };
    for (const auto& c : cases) {
        const DesktopEntry entry = parseDesktopEntry(text, localeKeys(c.locale));
        EXPECT_EQ(entry.name, Maybe(c.name)) << c.locale;
        EXPECT_TRUE(entry.isApplication);
        EXPECT_EQ(entry.exec, Maybe("recorder")) << "the action's Exec is not the app's";
    }
}

TEST(DesktopEntryTest, IllFormedNamesAreRepairedAsTheyAreRead) {
    // One entry's bad bytes must not cost the whole report its validity.
    const struct {
        const char* text;
        const char* name;
    } cases[] = {
        {"[Desktop Entry]\nName=Rec\xff\xfe\n", "Rec\uFFFD\uFFFD"},
        {"[Desktop Entry]\nName=\xc3\n", "\uFFFD"},                    // a cut-off character
        {"[Desktop Entry]\nName=Caf\xc3\xa9\n", "Caf\u00e9"},          // well-formed text unchanged
        {"[Desktop Entry]\nName=A\nName[de]=B\xe2\x82\n", "B\uFFFD"},  // the translation too
    };
    for (const auto& c : cases) EXPECT_EQ(parseDesktopEntry(c.text, {"de"}).name, Maybe(c.name)) << c.text;
}

TEST(DesktopEntryTest, OnlyApplicationsOfTheMainGroupCount) {
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\nName=Site\n", {}).isApplication);
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=Untyped\nExec=x\n", {}).isApplication);
    const DesktopEntry late = parseDesktopEntry("[Other]\nName=No\n[Desktop Entry]\nType=Application\n", {});
    EXPECT_TRUE(late.isApplication);
    EXPECT_EQ(late.name, std::nullopt);
    const DesktopEntry crlf = parseDesktopEntry("[Desktop Entry]\r\nType=Application\r\nName = Spaced \r\n", {});
    EXPECT_TRUE(crlf.isApplication);
    EXPECT_EQ(crlf.name, Maybe("Spaced"));
    EXPECT_EQ(parseDesktopEntry("[Desktop Entry]\nTryExec=\n", {}).tryExec, std::nullopt);
}

TEST(DesktopEntryTest, HiddenEntriesNameNoApplicationButNoDisplayOnesDo) {
    const struct {
        const char* keys;
        bool namesApplication;
    } cases[] = {
        {"Hidden=true\n", false},
        {"Hidden = true \r\n", false},
        {"Hidden=1\n", false},
        {"Hidden=true\nHidden=false\n", true},  // the last of a key counts
        {"Hidden=false\n", true},
        {"Hidden[de]=true\nHiddenX=true\n", true},
        {"NoDisplay=true\n", true},
        {"NoDisplay=true\nHidden=true\n", false},
        {"\n[Desktop Action Remove]\nHidden=true\n", true},  // an action's keys are not the entry's
    };
    for (const auto& c : cases) {
        const std::string text = "[Desktop Entry]\nType=Application\nName=A\nExec=a\n" + std::string(c.keys);
        EXPECT_EQ(parseDesktopEntry(text, {}).namesApplication(), c.namesApplication) << c.keys;
        EXPECT_EQ(parseDesktopEntryPrograms(text).namesApplication(), c.namesApplication) << c.keys;
    }
}

TEST(DesktopEntryTest, TheProgramsAloneReadAsTheWholeEntryDoes) {
    const struct {
        const char* text;
        bool isApplication;
        Maybe exec, tryExec;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nName=A\nName[de]=B\nExec=a --x %U\nTryExec=a-check\n", true, "a",
         "a-check"},
        {"[Desktop Entry]\nType=Application\nName=A\n\n[Desktop Action New]\nExec=a --new\n", true, std::nullopt,
         std::nullopt},  // an action's Exec is not the app's
        {"[Other]\nExec=no\n[Desktop Entry]\nType=Application\nExec=yes\n[Desktop Entry]\nExec=late\n", true, "yes",
         std::nullopt},
        {"Exec=before\n[Desktop Entry]\r\nType = Application \r\nExec = \"my\\\\ app\" -x\r\nTryExec=\r\n", true,
         "my\\ app", std::nullopt},
        {"[Desktop Entry]\nExec=first\nExec=\nType=Link\nType=Application\nExec[de]=not\nExecute=not\n", true,
         std::nullopt, std::nullopt},  // the last of a key counts
        {"[Desktop Entry]\nType=Link\nExec=x\n NoDisplay=true\n\tExec=indented\nTryExec=my\\stool", false, "x",
         "my tool"},
        {"", false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const DesktopEntry whole = parseDesktopEntry(c.text, localeKeys("de_DE")),
                           programs = parseDesktopEntryPrograms(c.text);
        EXPECT_EQ(programs.isApplication, c.isApplication) << c.text;
        EXPECT_EQ(programs.exec, c.exec) << c.text;
        EXPECT_EQ(programs.tryExec, c.tryExec) << c.text;
        EXPECT_EQ(programs.name, std::nullopt) << c.text;
        EXPECT_EQ(whole.isApplication, programs.isApplication) << c.text;
        EXPECT_EQ(whole.exec, programs.exec) << c.text;
        EXPECT_EQ(whole.tryExec, programs.tryExec) << c.text;
    }
}

TEST(DesktopEntryTest, ExecProgramIsTheFirstWordUnquoted) {
    const struct {
        const char* exec;
        Maybe program;
    } cases[] = {
        {"recorder --new %U", "recorder"},
        {"  /usr/bin/recorder", "/usr/bin/recorder"},
        {"\"/opt/My App/bin/app\" %f", "/opt/My App/bin/app"},
        {"\"/opt/a\\\"b\\\\c\" x", "/opt/a\"b\\c"},
        {"\"/opt/unterminated", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(execProgram(c.exec), c.program) << c.exec;
    // The value's own escapes come first: "\\\\" in the file is one backslash in the quoted word.
    EXPECT_EQ(parseDesktopEntry("[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b\" %f\n", {}).exec, Maybe("/opt/a\\b"));
}

}  // namespace
