// SPDX-License-Identifier: MIT
#pragma once
// Where micprobe finds the sound server and its cookie: the server addresses
// to try, in order, and the cookie file to read. Decided from the
// environment, client.conf and the file system by the rules the client
// library follows, without ever creating anything.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pulse_client_config.h"

namespace platform::pulse {

// The variables that decide where the server is and which cookie to send.
struct ClientEnvironment {
    std::optional<std::string> pulseServer;       // PULSE_SERVER
    std::optional<std::string> pulseRuntimePath;  // PULSE_RUNTIME_PATH
    std::optional<std::string> xdgRuntimeDir;     // XDG_RUNTIME_DIR
    std::optional<std::string> pulseCookie;       // PULSE_COOKIE
    std::optional<std::string> xdgConfigHome;     // XDG_CONFIG_HOME
    std::optional<std::string> home;              // HOME, else the password database's home
    std::optional<std::string> clientConfig;      // PULSE_CLIENTCONFIG
    std::optional<std::string> configPath;        // PULSE_CONFIG_PATH
};

// Read-only questions about files.
class FileProbe {
public:
    virtual ~FileProbe() = default;
    virtual std::optional<std::uint64_t> regularFileSize(const std::string& path) const = 0;
};

// One entry of the list of servers to try.
struct ServerAddress {
    std::string address;                    // as the client library spells it
    std::optional<std::string> socketPath;  // the listening socket, when it is a local one
    // A network address: the host (a name or a numeric address), its port,
    // and the families that the prefix allows ("tcp4:", "tcp6:", or either).
    std::string host;
    std::uint16_t port = 0;
    bool ipv4 = false, ipv6 = false;

    bool operator==(const ServerAddress&) const = default;
};

constexpr const char* kSystemSocket = "/var/run/pulse/native";
constexpr std::uint64_t kCookieSize = 256;  // PA_NATIVE_COOKIE_LENGTH

constexpr std::uint16_t kDefaultPort = 4713;  // PA_NATIVE_DEFAULT_PORT

// The servers to try, in order, as the client library lists them: the
// entries of PULSE_SERVER when it is set (an empty one lists none, which the
// library refuses), else of client.conf's default-server, else the user's
// runtime socket (in PULSE_RUNTIME_PATH, $XDG_RUNTIME_DIR/pulse, or without
// either the config folder's "MACHINE-ID-runtime") and then the system
// socket. An entry prefixed with "{machine id}" counts only on that machine;
// a relative socket path or a malformed network address is passed over.
std::vector<ServerAddress> serverAddresses(const ClientEnvironment& environment, const ClientConfig& config,
                                           const std::string& machineId);

// Where the library looks for client.conf, from the environment.
ClientConfigPlaces clientConfigPlaces(const ClientEnvironment& environment);

// The cookie to send, where the client library would find it: PULSE_COOKIE
// alone when it is set, else the first of client.conf's cookie-file, the
// config folder's cookie and ~/.pulse-cookie. Only a regular file of exactly
// the cookie's size counts; without one, nothing (an all-zero cookie, which
// a local server does not need: it checks our credentials).
std::optional<std::string> cookieFile(const ClientEnvironment& environment, const ClientConfig& config,
                                      const FileProbe& files);

}  // namespace platform::pulse
