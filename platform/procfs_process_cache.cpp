// SPDX-License-Identifier: MIT
#include "procfs_process_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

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

}  // namespace platform
