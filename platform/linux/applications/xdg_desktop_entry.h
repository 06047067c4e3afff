// SPDX-License-Identifier: MIT
#pragma once
// One Desktop Entry file, read for what names an application and what starts
// it: its type, whether it is Hidden, its localised Name, and the programs of
// Exec and TryExec.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xdg {

struct DesktopEntry {
    bool isApplication = false;       // Type=Application
    bool hidden = false;              // Hidden=true: deleted, as if the file were not there
    std::optional<std::string> name;  // the best Name for the locale
    std::optional<std::string> exec;  // the program, Exec's first word
    std::optional<std::string> tryExec;

    // An entry that names an application: Hidden ones name none (NoDisplay
    // ones do), and they still take their id from the folders after them.
    bool namesApplication() const { return isApplication && !hidden; }
};

// The Name[...] suffixes to try for a locale such as "de_DE.UTF-8@euro", best
// first: lang_COUNTRY@MODIFIER, lang_COUNTRY, lang@MODIFIER, lang. Empty for
// no locale, "C" and "POSIX".
std::vector<std::string> localeKeys(std::string_view locale);

// The locale that messages are shown in: LC_ALL, else LC_MESSAGES, else LANG,
// the first that is set and not empty.
std::string messagesLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The Name[...] suffixes for the display language, best first, as GLib and
// gettext choose it: each language of LANGUAGE's colon-separated list in turn,
// unless the messages locale is C (or none, which is C); else that locale's.
std::vector<std::string> displayLocaleKeys(const char* language, std::string_view messagesLocale);

// Reads the [Desktop Entry] group; `localeKeys` as localeKeys() gives them.
DesktopEntry parseDesktopEntry(std::string_view text, const std::vector<std::string>& localeKeys);

// The same reading without the Name (left unset): the type and the programs,
// which the lookup by executable needs of every entry.
DesktopEntry parseDesktopEntryPrograms(std::string_view text);

// The first word of an Exec value, with its quoting undone; none when the
// value has no word or an unterminated quote.
std::optional<std::string> execProgram(std::string_view exec);

}  // namespace platform::xdg
