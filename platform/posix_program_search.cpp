// SPDX-License-Identifier: MIT
#include "posix_program_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace platform {
namespace {

// A folder this size or smaller (a few hundred names) is listed once: that
// costs less than asking it for each name looked up. The big ones (/usr/bin)
// hold most of the names looked up, and are asked name by name.
constexpr off_t kLargestListedFolder = 16384;

// The folder's names, or false when it cannot be listed whole.
bool listNames(int folder, std::string& names) {
    const int fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* items = fd >= 0 ? fdopendir(fd) : nullptr;
    if (!items) {
        if (fd >= 0) close(fd);
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent* item = readdir(items);
        if (!item) break;
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        names += item->d_name;
        names += '\0';
    }
    // A listing cut short would hide programs: such a folder is asked name by name.
    const bool whole = errno == 0;
    closedir(items);
    if (!whole) names.clear();
    return whole;
}

}  // namespace

std::optional<ProgramIdentity> executableFile(int folder, const char* path) {
    struct stat info {};
    if (fstatat(folder, path, &info, 0) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 0111) == 0)
        return std::nullopt;
    return ProgramIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

ProgramSearch::~ProgramSearch() {
    if (folders_)
        for (const Folder& folder : *folders_) close(folder.fd);
}

void ProgramSearch::open() {
    folders_.emplace();
    folders_->reserve(paths_.size());  // never moved: each index points into its folder's names
    std::vector<ProgramIdentity> seen;
    for (const std::string& path : paths_) {
        const int fd = ::open((root_ + path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        const bool stated = fstat(fd, &info) == 0;
        const ProgramIdentity identity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
        // A folder met again (/bin as a link to /usr/bin) answers as it did the first time.
        if (stated && std::find(seen.begin(), seen.end(), identity) != seen.end()) {
            close(fd);
            continue;
        }
        if (stated) seen.push_back(identity);
        Folder& folder = folders_->emplace_back(Folder{fd, false, {}, {}});
        if (info.st_size <= kLargestListedFolder && listNames(fd, folder.names)) {
            folder.listed = true;
            for (std::size_t at = 0; at < folder.names.size();) {
                const std::size_t end = folder.names.find('\0', at);
                folder.index.insert(std::string_view(folder.names).substr(at, end - at));
                at = end + 1;
            }
        }
    }
}

std::optional<ProgramIdentity> ProgramSearch::find(const std::string& name) {
    if (!folders_) open();
    for (const Folder& folder : *folders_) {
        if (folder.listed && !folder.index.contains(name)) continue;
        if (auto file = executableFile(folder.fd, name.c_str())) return file;
    }
    return std::nullopt;
}

}  // namespace platform
