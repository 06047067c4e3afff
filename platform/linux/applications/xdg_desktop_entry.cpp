// SPDX-License-Identifier: MIT
#include "xdg_desktop_entry.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "utf8_text.h"

namespace platform::xdg {
namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The escapes of string values: \s \n \t \r \\.
std::string unescapedValue(std::string_view value) {
    std::string text;
    text.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                text += '\\', text += value[i];  // left for Exec's own quoting
        }
    }
    return text;
}

}  // namespace

std::vector<std::string> localeKeys(std::string_view locale) {
    std::string_view modifier;
    if (const auto at = locale.find('@'); at != std::string_view::npos) {
        modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    if (const auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
    std::string_view lang = locale, country;
    if (const auto underscore = locale.find('_'); underscore != std::string_view::npos) {
        lang = locale.substr(0, underscore);
        country = locale.substr(underscore + 1);
    }
    if (lang.empty() || lang == "C" || lang == "POSIX") return {};

    const std::string base(lang);
    std::vector<std::string> keys;
    if (!country.empty() && !modifier.empty())
        keys.push_back(base + "_" + std::string(country) + "@" + std::string(modifier));
    if (!country.empty()) keys.push_back(base + "_" + std::string(country));
    if (!modifier.empty()) keys.push_back(base + "@" + std::string(modifier));
    keys.push_back(base);
    return keys;
}

std::string messagesLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* value : {lcAll, lcMessages, lang})
        if (value && *value) return value;
    return {};
}

std::vector<std::string> displayLocaleKeys(const char* language, std::string_view messagesLocale) {
    std::vector<std::string> keys = localeKeys(messagesLocale);
    if (keys.empty() || !language || !*language) return keys;  // C shows no translation, whatever LANGUAGE says
    keys.clear();
    for (std::string_view list = language; !list.empty();) {
        const auto colon = list.find(':');
        for (std::string& key : localeKeys(list.substr(0, colon)))
            if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(std::move(key));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return keys;
}

namespace {

// A boolean value: "true", or "1" as GLib also reads it.
bool isTrue(std::string_view value) {
    return value == "true" || value == "1";
}

constexpr std::size_t kNoName = std::numeric_limits<std::size_t>::max();

struct RankedName {
    std::size_t rank;  // its place in the reader's languages, the plain Name after them
    std::string_view value;
};

// A Name line that is better for the reader than the one of rank `best`
// found so far: Name[SUFFIX] where SUFFIX is one of `keys`, the earlier the
// better, else the plain Name. Anything else starting with "Name" (NameX=,
// an unread language) is none.
std::optional<RankedName> betterName(std::string_view line, const std::vector<std::string>& keys, std::size_t best) {
    if (!line.starts_with("Name")) return std::nullopt;
    line.remove_prefix(4);
    std::size_t rank = keys.size();
    if (line.starts_with('[')) {
        const auto close = line.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        const std::string_view suffix = line.substr(1, close - 1);
        const auto found = std::find(keys.begin(), keys.end(), suffix);
        if (found == keys.end()) return std::nullopt;
        rank = std::size_t(found - keys.begin());
        line.remove_prefix(close + 1);
    }
    if (rank >= best) return std::nullopt;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || !trimmed(line.substr(0, equals)).empty()) return std::nullopt;
    return RankedName{rank, trimmed(line.substr(equals + 1))};
}

// The keys of the [Desktop Entry] group; the Name only when `keys` is given.
DesktopEntry parseMainGroup(std::string_view text, const std::vector<std::string>* keys) {
    DesktopEntry entry;
    std::size_t nameRank = kNoName;
    bool inMainGroup = false, seenMainGroup = false;

    for (const char *at = text.data(), *end = at + text.size(); at < end;) {
        const char* newline = static_cast<const char*>(std::memchr(at, '\n', std::size_t(end - at)));
        const std::string_view line(at, std::size_t((newline ? newline : end) - at));
        at = newline ? newline + 1 : end;
        // Keys start their line. Most lines are comments and keys we do not
        // read (translations of Comment, Keywords, ...): they are passed over
        // on their first byte, since every entry is read for the lookup by
        // executable.
        const char first = line.empty() ? '#' : line.front();
        if (first == '[') {
            if (seenMainGroup) break;  // later groups are actions and extensions
            inMainGroup = seenMainGroup = trimmed(line) == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup || (first != 'N' && first != 'T' && first != 'E' && first != 'H')) continue;

        if (first == 'N') {
            // No key that we read but Name starts with N.
            if (!keys) continue;
            if (const auto name = betterName(line, *keys, nameRank)) {
                nameRank = name->rank;
                // Text from a file anyone may have written reaches the report.
                entry.name = repairUtf8(unescapedValue(name->value));
            }
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Type") {
            entry.isApplication = value == "Application";
        } else if (key == "Exec") {
            entry.exec = execProgram(unescapedValue(value));
        } else if (key == "TryExec") {
            entry.tryExec = unescapedValue(value);
        } else if (key == "Hidden") {
            entry.hidden = isTrue(value);
        }
    }
    if (entry.tryExec && entry.tryExec->empty()) entry.tryExec.reset();
    return entry;
}

}  // namespace

DesktopEntry parseDesktopEntry(std::string_view text, const std::vector<std::string>& keys) {
    return parseMainGroup(text, &keys);
}

DesktopEntry parseDesktopEntryPrograms(std::string_view text) {
    return parseMainGroup(text, nullptr);
}

std::optional<std::string> execProgram(std::string_view exec) {
    std::size_t at = 0;
    while (at < exec.size() && (exec[at] == ' ' || exec[at] == '\t')) ++at;
    if (at == exec.size()) return std::nullopt;
    std::string word;
    if (exec[at] == '"') {
        // Inside quotes, a backslash escapes " ` $ and itself.
        for (++at; at < exec.size(); ++at) {
            const char c = exec[at];
            if (c == '"') return word;
            if (c == '\\' && at + 1 < exec.size()) {
                const char next = exec[at + 1];
                if (next == '"' || next == '`' || next == '$' || next == '\\') {
                    word += next;
                    ++at;
                    continue;
                }
            }
            word += c;
        }
        return std::nullopt;
    }
    while (at < exec.size() && exec[at] != ' ' && exec[at] != '\t') word += exec[at++];
    return word;
}

}  // namespace platform::xdg
