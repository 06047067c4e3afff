// SPDX-License-Identifier: MIT
#include "procfs_process_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace platform {
namespace {

std::optional<std::string> readLink(const char* path) {
    char target[PATH_MAX];
    const ssize_t length = readlink(path, target, sizeof target);
    if (length <= 0 || length == ssize_t(sizeof target)) return std::nullopt;
    return std::string(target, std::size_t(length));
}

}  // namespace

std::optional<std::string> processExecutable(const std::string& root, std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    const std::string link = root + "/proc/" + std::to_string(pid) + "/exe";
    auto path = readLink(link.c_str());
    // A file that really has the kernel's mark in its name is told apart by identity.
    constexpr std::string_view kDeleted = " (deleted)";
    if (!path || !path->ends_with(kDeleted)) return path;
    struct stat running {
    }, named{};
    const bool sameFile = stat(link.c_str(), &running) == 0 && stat((root + *path).c_str(), &named) == 0 &&
                          running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!sameFile) path->resize(path->size() - kDeleted.size());
    return path;
}

const std::optional<std::string>& ProcfsProcessCache::executablePath(std::int32_t pid) {
    auto found = executables_.find(pid);
    if (found == executables_.end()) found = executables_.emplace(pid, processExecutable("", pid)).first;
    return found->second;
}

}  // namespace platform
