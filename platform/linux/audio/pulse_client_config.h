// SPDX-License-Identifier: MIT
#pragma once
// The client library's configuration file, client.conf, read (never written)
// for the two directives that decide where micprobe connects and what it
// proves itself with: default-server and cookie-file. Read as the library
// reads it, so that a file the library stops in gives what the library got.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::pulse {

struct ClientConfig {
    std::optional<std::string> defaultServer;  // default-server
    std::optional<std::string> cookieFile;     // cookie-file
};

// A file's text, or why there is none: not there (the library then looks
// further), or there but not to be read.
struct ConfigFileText {
    enum class State { read, missing, unreadable } state = State::missing;
    std::string text;
};

// Applies one file's directives to `config`, line by line as the library
// parses them, up to the first line it refuses (an unknown directive, a
// value of the wrong kind, a line without "=", a malformed or
// [Properties] section): what came before that line stays. ".include FILE"
// reads FILE (relative to `path`'s folder) in place, through `read`.
using ConfigReader = std::function<ConfigFileText(const std::string& path)>;
void applyClientConfig(std::string_view text, const std::string& path, const ConfigReader& read, ClientConfig& config);

// The files the library reads, and in which order: PULSE_CLIENTCONFIG alone
// when set; else the first of PULSE_CONFIG_PATH/client.conf (when set),
// ~/.pulse/client.conf and ~/.config/pulse/client.conf, else
// /etc/pulse/client.conf; then the *.conf files of the folder named after the
// one that was read with ".d" added, in byte order. One that is there but
// cannot be read ends the search, with nothing read.
struct ClientConfigPlaces {
    std::optional<std::string> clientConfig;  // PULSE_CLIENTCONFIG
    std::optional<std::string> configPath;    // PULSE_CONFIG_PATH
    std::optional<std::string> home;
};
using ConfigFolderListing = std::function<std::vector<std::string>(const std::string& folder)>;
ClientConfig readClientConfig(const ClientConfigPlaces& places, const ConfigReader& read,
                              const ConfigFolderListing& confFiles);

constexpr const char* kSystemClientConfig = "/etc/pulse/client.conf";

}  // namespace platform::pulse
