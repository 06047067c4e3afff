// SPDX-License-Identifier: MIT
#include "procfs_x_server_process.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <set>

#include "netlink_unix_sockets.h"
#include "posix_unique_fd.h"
#include "posix_unix_socket.h"
#include "procfs_open_sockets.h"
#include "procfs_process_cache.h"

namespace platform {

std::vector<pid_t> serverProcessesOf(int fd, std::chrono::steady_clock::time_point deadline) {
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return {};
    const auto ours = lookUpUnixSocket(SocketInode(status.st_ino));
    if (!ours || ours->peer == 0) return {};
    const std::set<SocketInode> other{ours->peer};
    // An X server that listens itself serves what it accepted: one look at
    // its descriptors rather than a walk of every process. One whose
    // descriptors we may not read (an X server of root's) hides what it
    // handed on as well: no walk then.
    if (const auto listener = peerProcessId(fd)) {
        if (openSocketsAmong(*listener, other, 1) == 1) return {*listener};
        const std::string descriptors = "/proc/" + std::to_string(*listener) + "/fd";
        if (!UniqueFd(open(descriptors.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))) return {};
    }
    const auto holders = holdersOfSockets(other, deadline);
    if (!holders) return {};
    const auto found = holders->find(ours->peer);
    if (found == holders->end()) return {};
    return std::vector<pid_t>(found->second.begin(), found->second.end());
}

bool isXwaylandExecutable(const std::string& path) {
    return path.substr(path.rfind('/') + 1) == "Xwayland";
}

std::optional<bool> servedByXwayland(int fd, std::chrono::steady_clock::time_point deadline) {
    const auto servers = serverProcessesOf(fd, deadline);
    if (servers.empty()) return std::nullopt;
    bool unread = false;
    for (const pid_t pid : servers) {
        const auto executable = processExecutable("", pid);
        if (executable && isXwaylandExecutable(*executable)) return true;
        unread = unread || !executable;
    }
    if (unread) return std::nullopt;
    return false;
}

}  // namespace platform
