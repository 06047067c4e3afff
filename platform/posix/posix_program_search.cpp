// SPDX-License-Identifier: MIT
#include "posix_program_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "posix_folder_listing.h"

namespace platform {
namespace {

// Listing a folder costs about what asking it for one name per 64 bytes of
// its size does. So a folder is asked name by name until it has been asked
// that many, and then listed once: a few lookups cost a few questions, and
// hundreds (every entry of a big registry) cost one listing of each small
// folder. The big ones (/usr/bin) hold most of the names looked up and stay
// asked name by name. A folder whose listing takes one read (and one more
// that finds the end) is listed at once: most names asked there are not
// there, and each would cost a call.
constexpr off_t kFolderBytesPerName = 64;
constexpr off_t kListedAtOnce = 4096;

// The folder's names, or false when it cannot be listed whole.
bool listNames(int folder, std::string& names) {
    const bool whole = listFolder(folder, [&](std::string_view name, unsigned char) {
        names += name;
        names += '\0';
    });
    // A listing cut short would hide programs: such a folder is asked name by name.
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
        folders_->push_back(Folder{
            .fd = fd,
            .path = &path,
            .namesWorthListing = info.st_size <= kListedAtOnce ? 0 : std::size_t(info.st_size / kFolderBytesPerName)});
    }
}

void ProgramSearch::list(Folder& folder) {
    folder.listing = Listing::failed;
    if (!listNames(folder.fd, folder.names)) return;
    folder.listing = Listing::listed;
    folder.index.reserve(std::size_t(std::count(folder.names.begin(), folder.names.end(), '\0')));
    for (std::size_t at = 0; at < folder.names.size();) {
        const std::size_t end = folder.names.find('\0', at);
        folder.index.insert(std::string_view(folder.names).substr(at, end - at));
        at = end + 1;
    }
}

std::optional<std::pair<const std::string*, ProgramIdentity>> ProgramSearch::search(const std::string& name) {
    if (!folders_) open();
    for (Folder& folder : *folders_) {
        if (folder.listing == Listing::notYet && ++folder.asked > folder.namesWorthListing) list(folder);
        if (folder.listing == Listing::listed && !folder.index.contains(name)) continue;
        if (auto file = executableFile(folder.fd, name.c_str())) return std::pair(folder.path, *file);
    }
    return std::nullopt;
}

std::optional<ProgramIdentity> ProgramSearch::find(const std::string& name) {
    const auto found = search(name);
    return found ? std::optional(found->second) : std::nullopt;
}

std::optional<std::string> ProgramSearch::pathOf(const std::string& name) {
    const auto found = search(name);
    return found ? std::optional(*found->first + "/" + name) : std::nullopt;
}

}  // namespace platform
