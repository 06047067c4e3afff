// SPDX-License-Identifier: MIT
#include "pulse_client_config.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace platform::pulse {
namespace {

constexpr std::string_view kWhitespace = " \t\n";    // before a line's first word
constexpr std::string_view kStripped = "\n\r \t";    // around names and values
constexpr std::string_view kCommentStarts = "#;\n";  // the rest of the line is no directive
constexpr std::size_t kLineBuffer = 4096;            // the library reads a line in pieces this long, less one
constexpr int kDeepestInclude = 8;                   // the library has no bound: a loop would crash it

std::string_view stripped(std::string_view text) {
    const auto first = text.find_first_not_of(kStripped);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kStripped) - first + 1);
}

bool equalsIgnoringCase(std::string_view a, const char* b) {
    return a.size() == std::char_traits<char>::length(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// The library's yes and no: fixed words, then the C locale's "^[yY]" and "^[nN]".
bool isBoolean(std::string_view value) {
    for (const char* word : {"y", "t", "yes", "true", "on", "n", "f", "no", "false", "off"})
        if (equalsIgnoringCase(value, word)) return true;
    return value == "1" || value == "0" || value.starts_with('y') || value.starts_with('Y') || value.starts_with('n') ||
           value.starts_with('N');
}

// An unsigned 32-bit number as the library takes one: no space or sign
// first, decimal, octal or hexadecimal, nothing after it.
bool isSize(std::string_view value) {
    if (value.empty() || value.front() == ' ' || value.front() == '\t' || value.front() == '-' || value.front() == '+')
        return false;
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const unsigned long long number = std::strtoull(text.c_str(), &end, 0);
    return errno == 0 && end == text.c_str() + text.size() && end != text.c_str() && number <= UINT32_MAX;
}

enum class Kind { text, boolean, size };
struct Directive {
    std::string_view name;
    Kind kind;
    std::optional<std::string> ClientConfig::*target;
};
constexpr std::array kDirectives{
    Directive{"daemon-binary", Kind::text, nullptr},
    Directive{"extra-arguments", Kind::text, nullptr},
    Directive{"default-sink", Kind::text, nullptr},
    Directive{"default-source", Kind::text, nullptr},
    Directive{"default-server", Kind::text, &ClientConfig::defaultServer},
    Directive{"default-dbus-server", Kind::text, nullptr},
    Directive{"autospawn", Kind::boolean, nullptr},
    Directive{"cookie-file", Kind::text, &ClientConfig::cookieFile},
    Directive{"disable-shm", Kind::boolean, nullptr},
    Directive{"enable-shm", Kind::boolean, nullptr},
    Directive{"enable-memfd", Kind::boolean, nullptr},
    Directive{"shm-size-bytes", Kind::size, nullptr},
    Directive{"auto-connect-localhost", Kind::boolean, nullptr},
    Directive{"auto-connect-display", Kind::boolean, nullptr},
};

bool applyDirective(std::string_view name, std::string_view value, ClientConfig& config) {
    const auto directive = std::find_if(kDirectives.begin(), kDirectives.end(),
                                        [name](const Directive& known) { return known.name == name; });
    if (directive == kDirectives.end()) return false;
    if (directive->kind == Kind::boolean) return isBoolean(value);
    if (directive->kind == Kind::size) return isSize(value);
    if (directive->target) config.*directive->target = value.empty() ? std::nullopt : std::optional<std::string>(value);
    return true;
}

bool applyFile(std::string_view text, const std::string& path, const ConfigReader& read, ClientConfig& config,
               int depth);

// One line; false where the library stops reading the file.
bool applyLine(std::string_view line, const std::string& path, const ConfigReader& read, ClientConfig& config,
               int depth) {
    const auto start = line.find_first_not_of(kWhitespace);
    if (start == std::string_view::npos) return true;
    line = line.substr(start);
    line = line.substr(0, line.find_first_of(kCommentStarts));
    if (line.empty()) return true;

    if (line.starts_with(".include ")) {
        std::string included(stripped(line.substr(9)));
        if (!included.starts_with('/') && path.find('/') != std::string::npos)
            included = path.substr(0, path.rfind('/') + 1) + included;
        if (depth >= kDeepestInclude) return false;
        const ConfigFileText file = read(included);
        if (file.state == ConfigFileText::State::missing) return true;
        return file.state == ConfigFileText::State::read && applyFile(file.text, included, read, config, depth + 1);
    }
    if (line.front() == '[') {
        // Only a section header that ends the line; client.conf has no properties.
        return line.back() == ']' && line != "[Properties]";
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    return applyDirective(stripped(line.substr(0, equals)), stripped(line.substr(equals + 1)), config);
}

bool applyFile(std::string_view text, const std::string& path, const ConfigReader& read, ClientConfig& config,
               int depth) {
    while (!text.empty()) {
        // A line and its newline, or as much of a longer one as the buffer takes.
        const auto newline = text.find('\n');
        const std::size_t length =
            std::min(newline == std::string_view::npos ? text.size() : newline + 1, kLineBuffer - 1);
        if (!applyLine(text.substr(0, length), path, read, config, depth)) return false;
        text.remove_prefix(length);
    }
    return true;
}

}  // namespace

void applyClientConfig(std::string_view text, const std::string& path, const ConfigReader& read, ClientConfig& config) {
    applyFile(text, path, read, config, 0);
}

ClientConfig readClientConfig(const ClientConfigPlaces& places, const ConfigReader& read,
                              const ConfigFolderListing& confFiles) {
    using State = ConfigFileText::State;
    std::optional<std::string> path;
    ConfigFileText file;
    const auto tryFile = [&](const std::string& candidate) {
        file = read(candidate);
        path = candidate;
        return file.state == State::read;
    };
    if (places.clientConfig) {
        tryFile(*places.clientConfig);
    } else if (places.configPath) {
        if (!tryFile(*places.configPath + "/client.conf") && file.state == State::missing) tryFile(kSystemClientConfig);
    } else if (places.home) {
        // The old folder first; whatever stops it, the new one is asked.
        if (!tryFile(*places.home + "/.pulse/client.conf") && !tryFile(*places.home + "/.config/pulse/client.conf") &&
            file.state == State::missing)
            tryFile(kSystemClientConfig);
    }
    ClientConfig config;
    if (!path || file.state != State::read) return config;
    applyClientConfig(file.text, *path, read, config);
    // The folder beside the file that was read adds to it and overrides it.
    const std::string folder = *path + ".d";
    for (const std::string& name : confFiles(folder))
        if (const ConfigFileText part = read(folder + "/" + name); part.state == State::read)
            applyClientConfig(part.text, folder + "/" + name, read, config);
    return config;
}

}  // namespace platform::pulse
