// SPDX-License-Identifier: MIT
#include "procfs_open_sockets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "posix_folder_listing.h"
#include "posix_unique_fd.h"
#include "procfs_process_list.h"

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

// How much of a process's descriptors a visit saw.
enum class Seen { none, part, all };

// The folder of a process's descriptors, opened from /proc (`proc`, or
// AT_FDCWD with an absolute path).
UniqueFd descriptorFolder(int proc, std::int32_t pid) {
    char path[32];
    std::snprintf(path, sizeof path, proc == AT_FDCWD ? "/proc/%d/fd" : "%d/fd", int(pid));
    return UniqueFd(openat(proc, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// The socket a descriptor of the folder names, if it is one.
std::optional<SocketInode> socketOf(int folder, const char* descriptor) {
    char target[PATH_MAX];
    const ssize_t length = readlinkat(folder, descriptor, target, sizeof target);
    if (length <= 0 || length == ssize_t(sizeof target)) return std::nullopt;
    return socketInode(std::string_view(target, std::size_t(length)));
}

// Calls `visit` with the inode of each socket among the process's
// descriptors, newest descriptor first, until it returns false: none where
// we may not look, part where the listing was cut short. procfs fills a read
// for as long as names fit, so the first read mostly holds every descriptor,
// and the sockets sought are mostly among them: the read that shows the
// folder's end (the empty one) is made only when they were not, since a read
// can also end early (for a pending signal) and a holder is never missed.
template <typename Visit>
Seen visitOpenSockets(std::int32_t pid, Visit visit) {
    const UniqueFd folder = descriptorFolder(AT_FDCWD, pid);
    if (!folder) return Seen::none;
    bool whole = true;
    for (const ListingEnd end : {ListingEnd::shortRead, ListingEnd::emptyRead}) {
        std::vector<int> descriptors;
        whole = listFolder(
            folder.get(),
            [&](std::string_view name, unsigned char) {
                int fd = 0;
                const char* last = name.data() + name.size();
                if (!name.empty() && std::from_chars(name.data(), last, fd).ptr == last) descriptors.push_back(fd);
            },
            end);
        // A connection is mostly among a process's newest descriptors: look there first.
        std::sort(descriptors.rbegin(), descriptors.rend());
        for (const int fd : descriptors)
            if (const auto inode = socketOf(folder.get(), std::to_string(fd).c_str()))
                if (!visit(*inode)) return whole ? Seen::all : Seen::part;
        if (!whole) break;
    }
    return whole ? Seen::all : Seen::part;
}

// The same for every descriptor, in the order listed: a walk that must see
// them all has no use for an order.
template <typename Visit>
Seen visitEveryOpenSocket(int proc, std::int32_t pid, Visit visit) {
    const UniqueFd folder = descriptorFolder(proc, pid);
    if (!folder) return Seen::none;
    const bool whole = listFolder(folder.get(), [&](std::string_view name, unsigned char) {
        // A name of the listing ends with its zero byte.
        if (const auto inode = socketOf(folder.get(), name.data())) visit(*inode);
    });
    return whole ? Seen::all : Seen::part;
}

// Whether the process still has its folder in /proc: an ended one has none.
bool processIsAlive(int proc, std::int32_t pid) {
    char path[16];
    std::snprintf(path, sizeof path, "%d", int(pid));
    struct stat info {};
    return fstatat(proc, path, &info, 0) == 0;
}

}  // namespace

std::size_t openSocketsWhere(std::int32_t pid, const std::function<bool(SocketInode)>& counts, std::size_t enough) {
    if (pid <= 0 || enough == 0) return 0;
    std::set<SocketInode> found;  // two descriptors of one socket are one connection
    visitOpenSockets(pid, [&](SocketInode inode) {
        if (!found.count(inode) && counts(inode)) found.insert(inode);
        return found.size() < enough;
    });
    return found.size();
}

std::size_t openSocketsAmong(std::int32_t pid, const std::set<SocketInode>& sockets, std::size_t enough) {
    if (sockets.empty()) return 0;
    return openSocketsWhere(
        pid, [&](SocketInode inode) { return sockets.count(inode) > 0; }, enough);
}

std::optional<std::map<SocketInode, std::set<std::int32_t>>> holdersOfSockets(
    const std::set<SocketInode>& sockets, std::chrono::steady_clock::time_point deadline) {
    std::map<SocketInode, std::set<std::int32_t>> holders;
    for (const SocketInode socket : sockets) holders[socket];
    if (sockets.empty()) return holders;
    // Only a walk of every process shows that a socket has no second holder.
    // A process whose descriptors we may not read is passed over; a listing
    // cut short, of /proc or of a process's descriptors, may hide a second
    // holder of any of the sockets, so then no holder is known.
    const UniqueFd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) return holders;
    bool whole = true;
    const bool listed = forEachProcess(
        "",
        [&](std::int32_t pid) {
            const Seen seen = visitEveryOpenSocket(proc.get(), pid, [&](SocketInode inode) {
                if (const auto found = holders.find(inode); found != holders.end()) found->second.insert(pid);
            });
            // A process that ended while its descriptors were listed holds none
            // now: only a listing cut short for another reason may hide a holder.
            if (seen == Seen::part && processIsAlive(proc.get(), pid)) whole = false;
        },
        deadline);
    // Cut short by the deadline: the run has no time left to use a part.
    if (!listed && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (!listed || !whole)
        for (auto& held : holders) held.second.clear();
    return holders;
}

}  // namespace platform
