// SPDX-License-Identifier: MIT
#include "pulse_server_address.h"

#include <algorithm>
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

// A local socket address as the library spells one: "unix:PATH" or "PATH".
std::optional<std::string> unixPath(const std::string& entry) {
    if (entry.starts_with("unix:")) return entry.substr(5);
    if (entry.starts_with("/")) return entry;
    return std::nullopt;
}

std::optional<ServerAddress> fromServerList(const std::string& list, const std::string& machineId,
                                            const FileProbe& files) {
    // Entries are separated by white space, as in the C locale.
    constexpr std::string_view kSpace = " \t\n\v\f\r";
    for (std::size_t at = list.find_first_not_of(kSpace); at != std::string::npos;
         at = list.find_first_not_of(kSpace, at)) {
        const std::size_t end = std::min(list.find_first_of(kSpace, at), list.size());
        std::string entry = list.substr(at, end - at);
        at = end;
        if (entry.starts_with("{")) {
            const auto close = entry.find('}');
            if (close == std::string::npos || entry.compare(1, close - 1, machineId) != 0) continue;
            entry.erase(0, close + 1);
        }
        if (const auto path = unixPath(entry)) {
            if (isAbsolute(*path) && files.isSocket(*path)) return ServerAddress{"unix:" + *path, *path};
            continue;
        }
        // A network address: the kernel cannot vouch for its clients, but it
        // is where the user said the server is.
        if (!entry.empty()) return ServerAddress{entry, std::nullopt};
    }
    return std::nullopt;
}

std::optional<ServerAddress> localSocket(const std::string& path, const FileProbe& files) {
    if (!isAbsolute(path) || !files.isSocket(path)) return std::nullopt;
    return ServerAddress{"unix:" + path, path};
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

std::optional<ServerAddress> serverAddress(const ClientEnvironment& environment, const std::string& machineId,
                                           const FileProbe& files) {
    if (const auto& list = nonEmpty(environment.pulseServer)) return fromServerList(*list, machineId, files);

    std::optional<std::string> runtime;
    if (const auto& pulse = nonEmpty(environment.pulseRuntimePath))
        runtime = *pulse;
    else if (const auto& xdg = nonEmpty(environment.xdgRuntimeDir))
        runtime = *xdg + "/pulse";
    else if (const auto config = configHome(environment); config && !machineId.empty())
        runtime = *config + "/pulse/" + machineId + "-runtime";  // a server's folder without XDG_RUNTIME_DIR
    if (runtime)
        if (auto user = localSocket(*runtime + "/native", files)) return user;
    return localSocket(kSystemSocket, files);
}

std::optional<std::string> cookieFile(const ClientEnvironment& environment, const FileProbe& files) {
    if (const auto& named = nonEmpty(environment.pulseCookie))
        return isCookie(*named, files) ? std::optional(*named) : std::nullopt;

    const auto& home = nonEmpty(environment.home);
    if (const auto config = configHome(environment); config && isCookie(*config + "/pulse/cookie", files))
        return *config + "/pulse/cookie";
    if (home && isCookie(*home + "/.pulse-cookie", files)) return *home + "/.pulse-cookie";
    return std::nullopt;
}

}  // namespace platform::pulse
