// SPDX-License-Identifier: MIT
#include "procfs_socket_holder.h"

#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

namespace platform {
namespace {

constexpr unsigned long kAcceptingConnections = 0x10000;  // __SO_ACCEPTCON in the table's flags

std::set<unsigned long> listeningInodes(const std::string& path) {
    std::set<unsigned long> inodes;
    std::ifstream table("/proc/net/unix");
    std::string line;
    std::getline(table, line);  // the header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, references, protocol, flags, type, state, boundPath;
        unsigned long inode = 0;
        if (!(fields >> slot >> references >> protocol >> flags >> type >> state >> inode)) continue;
        fields >> std::ws;
        std::getline(fields, boundPath);
        if (boundPath != path) continue;
        if (std::strtoul(flags.c_str(), nullptr, 16) & kAcceptingConnections) inodes.insert(inode);
    }
    return inodes;
}

}  // namespace

bool holdsListeningSocket(pid_t pid, const std::string& path) {
    char resolved[PATH_MAX];
    if (pid <= 0 || !realpath(path.c_str(), resolved)) return false;
    const auto inodes = listeningInodes(resolved);
    if (inodes.empty()) return false;

    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> fds{opendir(folder.c_str()), closedir};
    if (!fds) return false;
    while (const dirent* entry = readdir(fds.get())) {
        char target[64];
        const std::string link = folder + "/" + entry->d_name;
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0) continue;
        target[length] = '\0';
        unsigned long inode = 0;
        if (std::sscanf(target, "socket:[%lu]", &inode) == 1 && inodes.contains(inode)) return true;
    }
    return false;
}

}  // namespace platform
