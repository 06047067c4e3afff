// SPDX-License-Identifier: MIT
#pragma once
// Where micprobe finds the sound server and its cookie: the one server
// address to try, and the cookie file to read. Decided from the environment
// and the file system by the rules the client library follows, without ever
// creating anything.
#include <cstdint>
#include <optional>
#include <string>

namespace platform::pulse {

// The variables that decide where the server is and which cookie to send.
struct ClientEnvironment {
    std::optional<std::string> pulseServer;       // PULSE_SERVER
    std::optional<std::string> pulseRuntimePath;  // PULSE_RUNTIME_PATH
    std::optional<std::string> xdgRuntimeDir;     // XDG_RUNTIME_DIR
    std::optional<std::string> pulseCookie;       // PULSE_COOKIE
    std::optional<std::string> xdgConfigHome;     // XDG_CONFIG_HOME
    std::optional<std::string> home;              // HOME, else the password database's home
};

// Read-only questions about files.
class FileProbe {
public:
    virtual ~FileProbe() = default;
    virtual bool isSocket(const std::string& path) const = 0;
    virtual std::optional<std::uint64_t> regularFileSize(const std::string& path) const = 0;
};

struct ServerAddress {
    std::string address;                    // as the client library spells it
    std::optional<std::string> socketPath;  // the listening socket, when it is a local one
};

constexpr const char* kSystemSocket = "/var/run/pulse/native";
constexpr std::uint64_t kCookieSize = 256;  // PA_NATIVE_COOKIE_LENGTH

// PULSE_SERVER's first usable entry, else the user's runtime socket (in
// PULSE_RUNTIME_PATH, $XDG_RUNTIME_DIR/pulse, or without either the config
// folder's "MACHINE-ID-runtime"), else the system socket. Nothing when no
// local socket exists to try. An entry prefixed with "{machine id}" counts
// only on that machine.
std::optional<ServerAddress> serverAddress(const ClientEnvironment& environment, const std::string& machineId,
                                           const FileProbe& files);

// The cookie to send, where the client library would find it: PULSE_COOKIE
// alone when it is set, else the first of the config folder's cookie and
// ~/.pulse-cookie. Only a regular file of exactly the cookie's size counts;
// without one, nothing (an all-zero cookie, which a local server does not
// need: it checks our credentials).
std::optional<std::string> cookieFile(const ClientEnvironment& environment, const FileProbe& files);

}  // namespace platform::pulse
