// SPDX-License-Identifier: MIT
#include "procfs_process_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

namespace platform {
namespace {

std::string procPath(std::int32_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + entry;
}

std::optional<std::string> readLink(int directory, const char* name) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(directory, name, target, sizeof target);
    if (length <= 0 || length == ssize_t(sizeof target)) return std::nullopt;
    return std::string(target, std::size_t(length));
}

// The kernel marks an executable that is no longer at its path with
// " (deleted)". A file that really has that name is told apart by identity.
std::string withoutDeletedMark(std::int32_t pid, std::string path) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (!path.ends_with(kDeleted)) return path;
    struct stat running {
    }, named{};
    const bool sameFile = stat(procPath(pid, "/exe").c_str(), &running) == 0 && stat(path.c_str(), &named) == 0 &&
                          running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!sameFile) path.resize(path.size() - kDeleted.size());
    return path;
}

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

const std::optional<std::string>& ProcfsProcessCache::executablePath(std::int32_t pid) {
    auto found = executables_.find(pid);
    if (found == executables_.end()) {
        std::optional<std::string> path;
        if (pid > 0)
            if (auto link = readLink(AT_FDCWD, procPath(pid, "/exe").c_str())) path = withoutDeletedMark(pid, *link);
        found = executables_.emplace(pid, std::move(path)).first;
    }
    return found->second;
}

std::size_t openSocketsAmong(std::int32_t pid, const std::set<SocketInode>& sockets, std::size_t enough) {
    if (pid <= 0 || sockets.empty() || enough == 0) return 0;
    DIR* listing = opendir(procPath(pid, "/fd").c_str());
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
        if (const auto target = readLink(dirfd(listing), std::to_string(fd).c_str()))
            if (const auto inode = socketInode(*target); inode && sockets.count(*inode)) found.insert(*inode);
    }
    closedir(listing);
    return found.size();
}

}  // namespace platform
