// SPDX-License-Identifier: MIT
#pragma once
// Unix stream sockets with every wait bounded by a deadline: connecting,
// writing and reading all give up at the deadline instead of blocking, and
// the peer's pid is the kernel's (SO_PEERCRED), not anything the peer says.
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "run_loop.h"

namespace platform {

using Deadline = MonotonicClock::time_point;

// Milliseconds left until `deadline`, rounded up, 0 once it has passed: the
// timeout to give poll(2).
int millisecondsLeft(Deadline deadline);

// An owned file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// A non-blocking, close-on-exec connection to the socket at `path`; empty
// when nothing listens there or the deadline passes first.
UniqueFd connectUnixSocket(const std::string& path, Deadline deadline);

// The pid of the process at the other end, as the kernel recorded it when
// the connection was made.
std::optional<pid_t> peerProcessId(int fd);

// Writes all of `bytes`, or fails at an error, a closed peer or the deadline.
bool writeAll(int fd, std::string_view bytes, Deadline deadline);

// Reads exactly `size` bytes into `buffer`, or fails the same way.
bool readExactly(int fd, void* buffer, std::size_t size, Deadline deadline);

// Waits until `fd` is readable or the deadline passes; true when readable.
bool waitReadable(int fd, Deadline deadline);

}  // namespace platform
