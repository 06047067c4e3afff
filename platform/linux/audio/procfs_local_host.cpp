// SPDX-License-Identifier: MIT
#include "procfs_local_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>

#include "posix_host_name.h"
#include "posix_regular_file.h"
#include "procfs_process_records.h"

namespace platform {
namespace {

constexpr std::size_t kMachineIdLength = 32;

// The first of the two files that opens, as the library reads it: at most 32
// bytes of its first line. Not blocking on a fifo, and with no stream (whose
// locales would cost more than the rest of the reading).
std::optional<std::string> machineIdFile() {
    int fd = open("/etc/machine-id", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) fd = open("/var/lib/dbus/machine-id", O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char bytes[kMachineIdLength];
    std::size_t length = 0;
    while (length < sizeof bytes) {
        const ssize_t got = read(fd, bytes + length, sizeof bytes - length);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        length += std::size_t(got);
    }
    close(fd);
    std::string_view line(bytes, length);
    line = line.substr(0, std::min(line.find('\n'), line.find('\r')));
    if (line.empty()) return std::nullopt;
    return pulse::libraryFilteredText(line);
}

}  // namespace

std::optional<std::size_t> socketsInUse() {
    const auto text = readKnownFile(AT_FDCWD, "/proc/net/sockstat", 4096);
    constexpr std::string_view kUsed = "sockets: used ";
    if (!text || !text->starts_with(kUsed)) return std::nullopt;
    std::size_t count = 0;
    const char* begin = text->data() + kUsed.size();
    const auto [end, error] = std::from_chars(begin, text->data() + text->size(), count);
    if (error != std::errc() || end == begin) return std::nullopt;
    return count;
}

std::optional<std::string> libraryMachineId() {
    if (auto id = machineIdFile()) return id;
    return hostName();
}

ProcfsLocalHost::ProcfsLocalHost(std::shared_ptr<ProcfsProcessCache> cache, std::set<SocketInode> serverClients,
                                 std::optional<std::string> machineId, std::optional<FileIdentity> serverFile,
                                 std::chrono::steady_clock::time_point deadline)
    : cache_(std::move(cache)),
      serverClients_(std::move(serverClients)),
      machineId_(std::move(machineId)),
      hostName_(platform::hostName()),
      serverFile_(serverFile),
      deadline_(deadline) {}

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
    for (const std::int32_t pid : processesWithNamespacePid("", namespacePid, deadline_)) {
        if (found >= enough) break;
        found += serverConnections(pid, enough - found);
    }
    return found;
}

}  // namespace platform
