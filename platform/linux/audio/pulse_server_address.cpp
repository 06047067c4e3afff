// SPDX-License-Identifier: MIT
#include "pulse_server_address.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace platform::pulse {
namespace {

const std::optional<std::string>& nonEmpty(const std::optional<std::string>& value) {
    static const std::optional<std::string> none;
    return value && !value->empty() ? value : none;
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// A port as the library reads one: digits only, in range (an octal or
// hexadecimal spelling, which it also takes, is left out).
std::optional<std::uint16_t> portOf(std::string_view text) {
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return port;
}

// HOST, HOST:PORT, [HOST] or [HOST]:PORT.
bool parseHost(std::string_view text, ServerAddress& address) {
    address.port = kDefaultPort;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return false;
        const std::string_view rest = text.substr(close + 1);
        if (rest.starts_with(':')) {
            const auto port = portOf(rest.substr(1));
            if (!port) return false;
            address.port = *port;
        } else if (!rest.empty()) {
            return false;
        }
        address.host = std::string(text.substr(1, close - 1));
        return true;
    }
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
        const auto port = portOf(text.substr(colon + 1));
        if (!port) return false;
        address.port = *port;
        text = text.substr(0, colon);
    }
    address.host = std::string(text);
    return true;
}

std::optional<ServerAddress> parseEntry(std::string entry, const std::string& machineId) {
    if (entry.starts_with("{")) {
        // Local only on the machine it names.
        const auto close = entry.find('}');
        if (machineId.empty() || close == std::string::npos || entry.compare(1, close - 1, machineId) != 0)
            return std::nullopt;
        entry.erase(0, close + 1);
    }
    ServerAddress address;
    address.address = entry;
    if (entry.starts_with('/') || entry.starts_with("unix:")) {
        std::string path = entry.starts_with('/') ? entry : entry.substr(5);
        if (!isAbsolute(path)) return std::nullopt;
        address.address = "unix:" + path;
        address.socketPath = std::move(path);
        return address;
    }
    std::string_view host = entry;
    address.ipv4 = address.ipv6 = true;
    if (host.starts_with("tcp:") || host.starts_with("tcp4:")) {
        address.ipv6 = false;
        host.remove_prefix(host.find(':') + 1);
    } else if (host.starts_with("tcp6:")) {
        address.ipv4 = false;
        host.remove_prefix(5);
    }
    if (!parseHost(host, address) || address.host.empty()) return std::nullopt;
    return address;
}

std::vector<ServerAddress> fromServerList(const std::string& list, const std::string& machineId) {
    // Entries are separated by white space, as the library splits them.
    constexpr std::string_view kSpace = " \t\n\r";
    std::vector<ServerAddress> addresses;
    for (std::size_t at = list.find_first_not_of(kSpace); at != std::string::npos;
         at = list.find_first_not_of(kSpace, at)) {
        const std::size_t end = std::min(list.find_first_of(kSpace, at), list.size());
        if (auto address = parseEntry(list.substr(at, end - at), machineId)) addresses.push_back(std::move(*address));
        at = end;
    }
    return addresses;
}

ServerAddress localSocket(const std::string& path) {
    ServerAddress address;
    address.address = "unix:" + path;
    address.socketPath = path;
    return address;
}

bool isCookie(const std::string& path, const FileProbe& files) {
    return isAbsolute(path) && files.regularFileSize(path) == kCookieSize;
}

// XDG_CONFIG_HOME, else ~/.config, as the library finds its folder there.
std::optional<std::string> configHome(const ClientEnvironment& environment) {
    if (const auto& config = nonEmpty(environment.xdgConfigHome)) return *config;
    if (const auto& home = nonEmpty(environment.home)) return *home + "/.config";
    return std::nullopt;
}

}  // namespace

std::vector<ServerAddress> serverAddresses(const ClientEnvironment& environment, const ClientConfig& config,
                                           const std::string& machineId) {
    // Set, even empty: the library takes it as the list, and an empty one it refuses.
    if (environment.pulseServer) return fromServerList(*environment.pulseServer, machineId);
    if (config.defaultServer) return fromServerList(*config.defaultServer, machineId);

    std::vector<ServerAddress> addresses;
    std::optional<std::string> runtime;
    if (const auto& pulse = nonEmpty(environment.pulseRuntimePath))
        runtime = *pulse;
    else if (const auto& xdg = nonEmpty(environment.xdgRuntimeDir))
        runtime = *xdg + "/pulse";
    else if (const auto folder = configHome(environment); folder && !machineId.empty())
        runtime = *folder + "/pulse/" + machineId + "-runtime";  // a server's folder without XDG_RUNTIME_DIR
    if (runtime && isAbsolute(*runtime)) addresses.push_back(localSocket(*runtime + "/native"));
    addresses.push_back(localSocket(kSystemSocket));
    return addresses;
}

ClientConfigPlaces clientConfigPlaces(const ClientEnvironment& environment) {
    return {environment.clientConfig, environment.configPath, nonEmpty(environment.home)};
}

std::optional<std::string> cookieFile(const ClientEnvironment& environment, const ClientConfig& config,
                                      const FileProbe& files) {
    if (const auto& named = nonEmpty(environment.pulseCookie))
        return isCookie(*named, files) ? std::optional(*named) : std::nullopt;

    if (config.cookieFile && isCookie(*config.cookieFile, files)) return config.cookieFile;
    const auto& home = nonEmpty(environment.home);
    if (const auto folder = configHome(environment); folder && isCookie(*folder + "/pulse/cookie", files))
        return *folder + "/pulse/cookie";
    if (home && isCookie(*home + "/.pulse-cookie", files)) return *home + "/.pulse-cookie";
    return std::nullopt;
}

}  // namespace platform::pulse
