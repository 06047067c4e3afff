// SPDX-License-Identifier: MIT
#include "procfs_open_sockets.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::optional<SocketInode> socketInode(std::string_view target) {
    constexpr std::string_view kPrefix = "socket:[";
    if (!target.starts_with(kPrefix) || !target.ends_with("]")) return std::nullopt;
    target.remove_prefix(kPrefix.size());
    target.remove_suffix(1);
    SocketInode inode = 0;
    const auto [end, error] = std::from_chars(target.data(), target.data() + target.size(), inode);
    if (error != std::errc() || end != target.data() + target.size()) return std::nullopt;
    return inode;
}

}  // namespace

std::size_t openSocketsAmong(std::int32_t pid, const std::set<SocketInode>& sockets, std::size_t enough) {
    if (pid <= 0 || sockets.empty() || enough == 0) return 0;
    DIR* listing = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!listing) return 0;
    std::vector<int> descriptors;
    while (const dirent* entry = readdir(listing)) {
        int fd = 0;
        const char* end = entry->d_name + std::strlen(entry->d_name);
        if (std::from_chars(entry->d_name, end, fd).ptr == end && end != entry->d_name) descriptors.push_back(fd);
    }
    // A connection is mostly among a process's newest descriptors: look there first.
    std::sort(descriptors.rbegin(), descriptors.rend());
    std::set<SocketInode> found;  // two descriptors of one socket are one connection
    for (const int fd : descriptors) {
        if (found.size() >= enough) break;
        char target[PATH_MAX];
        const ssize_t length = readlinkat(dirfd(listing), std::to_string(fd).c_str(), target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target)) continue;
        if (const auto inode = socketInode(std::string_view(target, std::size_t(length)));
            inode && sockets.count(*inode))
            found.insert(*inode);
    }
    closedir(listing);
    return found.size();
}

}  // namespace platform
