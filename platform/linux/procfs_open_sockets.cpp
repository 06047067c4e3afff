// SPDX-License-Identifier: MIT
#include "procfs_open_sockets.h"

#include <fcntl.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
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
// we may not look, part where the listing was cut short.
template <typename Visit>
Seen visitOpenSockets(std::int32_t pid, Visit visit) {
    const UniqueFd folder = descriptorFolder(AT_FDCWD, pid);
    if (!folder) return Seen::none;
    std::vector<int> descriptors;
    const bool whole = listFolder(folder.get(), [&](std::string_view name, unsigned char) {
        int fd = 0;
        const char* end = name.data() + name.size();
        if (!name.empty() && std::from_chars(name.data(), end, fd).ptr == end) descriptors.push_back(fd);
    });
    // A connection is mostly among a process's newest descriptors: look there first.
    std::sort(descriptors.rbegin(), descriptors.rend());
    for (const int fd : descriptors)
        if (const auto inode = socketOf(folder.get(), std::to_string(fd).c_str()))
            if (!visit(*inode)) break;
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

// One walk of every process's descriptors, shared by threads that each take
// the next few pids. Reading /proc is the kernel's work, and it runs side by
// side; starting a thread is not cheap, so each walker starts up to two more
// before it walks, and the first lists /proc while they start.
class SharedWalk {
public:
    struct Holding {
        SocketInode socket;
        std::int32_t pid;
    };

    SharedWalk(const std::set<SocketInode>& sockets, int proc, std::size_t walkers)
        : sockets_(sockets), proc_(proc), found_(walkers) {}

    // Runs on the calling thread as the first walker; true when every
    // process was listed and each one's descriptors were seen whole or not at all.
    bool run() {
        walker(0, true);
        return !cutShort_;
    }
    const std::vector<std::vector<Holding>>& found() const { return found_; }

private:
    static constexpr std::size_t kPidsPerTake = 8;

    void walker(std::size_t index, bool lists) {
        std::thread started[2];
        for (std::size_t k = 0; k < 2; ++k) {
            const std::size_t next = 2 * index + 1 + k;
            if (next >= found_.size()) break;
            try {
                started[k] = std::thread(&SharedWalk::walker, this, next, false);
            } catch (...) {
                break;  // no thread to be had: the others take its share
            }
        }
        if (lists) {
            try {
                if (!forEachProcess("", [&](std::int32_t pid) { pids_.push_back(pid); })) cutShort_ = true;
            } catch (...) {
                cutShort_ = true;
            }
            listed_.store(true, std::memory_order_release);
            listed_.notify_all();
        } else {
            listed_.wait(false, std::memory_order_acquire);
        }
        walk(found_[index]);
        for (std::thread& thread : started)
            if (thread.joinable()) thread.join();
    }

    void walk(std::vector<Holding>& found) {
        try {
            for (;;) {
                const std::size_t first = next_.fetch_add(kPidsPerTake, std::memory_order_relaxed);
                if (first >= pids_.size() || cutShort_.load(std::memory_order_relaxed)) return;
                const std::size_t last = std::min(pids_.size(), first + kPidsPerTake);
                for (std::size_t at = first; at < last; ++at) {
                    const std::int32_t pid = pids_[at];
                    const Seen seen = visitEveryOpenSocket(proc_, pid, [&](SocketInode inode) {
                        if (sockets_.count(inode)) found.push_back({inode, pid});
                    });
                    if (seen == Seen::part) cutShort_ = true;
                }
            }
        } catch (...) {  // out of memory: what this walker would have seen is unknown
            cutShort_ = true;
        }
    }

    const std::set<SocketInode>& sockets_;
    const int proc_;
    std::vector<std::int32_t> pids_;  // written before listed_, read after
    std::atomic<bool> listed_{false};
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> cutShort_{false};
    std::vector<std::vector<Holding>> found_;  // one list per walker
};

// Up to this many walkers, one for each so many processes: more gain
// little, the kernel's own locks being shared.
constexpr std::size_t kMostWalkers = 8;
constexpr std::size_t kProcessesPerWalker = 64;

std::size_t walkersFor(std::size_t processes) {
    const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(processes / kProcessesPerWalker, 1, std::min(kMostWalkers, processors));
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

std::map<SocketInode, std::set<std::int32_t>> holdersOfSockets(const std::set<SocketInode>& sockets) {
    std::map<SocketInode, std::set<std::int32_t>> holders;
    for (const SocketInode socket : sockets) holders[socket];
    if (sockets.empty()) return holders;
    // Only a walk of every process shows that a socket has no second holder.
    // A process whose descriptors we may not read is passed over; a listing
    // cut short, of /proc or of a process's descriptors, may hide a second
    // holder of any of the sockets, so then no holder is known. The system's
    // count of tasks (threads included, in 16 bits) only sizes the walk.
    const UniqueFd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct sysinfo system {};
    if (!proc || sysinfo(&system) != 0) return holders;
    SharedWalk walk(sockets, proc.get(), walkersFor(system.procs));
    if (!walk.run()) return holders;
    for (const auto& part : walk.found())
        for (const auto& holding : part) holders[holding.socket].insert(holding.pid);
    return holders;
}

}  // namespace platform
