// SPDX-License-Identifier: MIT
#include "procfs_local_host.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>

#include "procfs_process_records.h"

namespace platform {
namespace {

// The first of the two files that opens, as the library reads it: at most 32
// bytes of its first line.
std::optional<std::string> machineIdFile() {
    std::ifstream file("/etc/machine-id");
    if (!file.is_open()) file.open("/var/lib/dbus/machine-id");
    std::string line;
    if (!file.is_open() || !std::getline(file, line)) return std::nullopt;
    line = line.substr(0, std::min(line.find('\r'), std::size_t(32)));
    if (line.empty()) return std::nullopt;
    return pulse::libraryFilteredText(line);
}

std::optional<std::string> systemHostName() {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    return std::string(name);
}

}  // namespace

std::optional<std::string> libraryMachineId() {
    if (auto id = machineIdFile()) return id;
    return systemHostName();
}

ProcfsLocalHost::ProcfsLocalHost(std::shared_ptr<ProcfsProcessCache> cache, std::set<SocketInode> serverClients,
                                 std::optional<std::string> machineId, std::optional<FileIdentity> serverFile)
    : cache_(std::move(cache)),
      serverClients_(std::move(serverClients)),
      machineId_(std::move(machineId)),
      hostName_(systemHostName()),
      serverFile_(serverFile) {}

std::int32_t ProcfsLocalHost::ownPid() const {
    return std::int32_t(getpid());
}

std::optional<std::string> ProcfsLocalHost::machineId() const {
    return machineId_;
}

std::optional<std::string> ProcfsLocalHost::hostName() const {
    return hostName_;
}

std::optional<std::string> ProcfsLocalHost::executableName(std::int32_t pid) const {
    const auto& link = cache_->executableLink(pid);
    if (!link) return std::nullopt;
    return link->substr(link->rfind('/') + 1);
}

std::size_t ProcfsLocalHost::serverConnections(std::int32_t pid, std::size_t enough) const {
    const auto isServerClient = [this](SocketInode socket) {
        return serverClients_.count(socket) > 0 || (serverFile_ && isClientOf(socket, *serverFile_));
    };
    return openSocketsWhere(pid, isServerClient, enough);
}

bool ProcfsLocalHost::holdsServerConnections(std::int32_t pid, std::size_t count) const {
    return serverConnections(pid, count) >= count;
}

std::size_t ProcfsLocalHost::namespacedServerConnections(std::int32_t namespacePid, std::size_t enough) const {
    std::size_t found = 0;
    for (const std::int32_t pid : processesWithNamespacePid("", namespacePid)) {
        if (found >= enough) break;
        found += serverConnections(pid, enough - found);
    }
    return found;
}

}  // namespace platform
