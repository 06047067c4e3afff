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

// The path the link names: a file that really has the kernel's mark in its
// name is told from a replaced one by identity.
std::optional<std::string> pathOfLink(const std::string& root, std::int32_t pid, std::optional<std::string> path) {
    constexpr std::string_view kDeleted = " (deleted)";
    if (!path || !path->ends_with(kDeleted)) return path;
    const std::string link = root + "/proc/" + std::to_string(pid) + "/exe";
    struct stat running {
    }, named{};
    const bool sameFile = stat(link.c_str(), &running) == 0 && stat((root + *path).c_str(), &named) == 0 &&
                          running.st_dev == named.st_dev && running.st_ino == named.st_ino;
    if (!sameFile) path->resize(path->size() - kDeleted.size());
    return path;
}

}  // namespace

std::optional<std::string> processExecutableLink(const std::string& root, std::int32_t pid) {
    if (pid <= 0) return std::nullopt;
    return readLink((root + "/proc/" + std::to_string(pid) + "/exe").c_str());
}

std::optional<std::string> processExecutable(const std::string& root, std::int32_t pid) {
    return pathOfLink(root, pid, processExecutableLink(root, pid));
}

const ProcfsProcessCache::Executable& ProcfsProcessCache::executable(std::int32_t pid) {
    auto found = executables_.find(pid);
    if (found == executables_.end()) {
        auto link = processExecutableLink("", pid);
        auto path = pathOfLink("", pid, link);
        found = executables_.emplace(pid, Executable{std::move(link), std::move(path)}).first;
    }
    return found->second;
}

const std::optional<std::string>& ProcfsProcessCache::executableLink(std::int32_t pid) {
    return executable(pid).link;
}

const std::optional<std::string>& ProcfsProcessCache::executablePath(std::int32_t pid) {
    return executable(pid).path;
}

}  // namespace platform
