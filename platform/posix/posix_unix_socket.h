// SPDX-License-Identifier: MIT
#pragma once
// Stream sockets with every wait bounded by a deadline: connecting, writing
// and reading all give up at the deadline instead of blocking, and a Unix
// socket peer's pid is the kernel's (SO_PEERCRED), not anything the peer says.
#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "posix_poll.h"
#include "posix_unique_fd.h"
#include "run_loop.h"

namespace platform {

// A non-blocking, close-on-exec stream connection to `address`; empty when
// nothing listens there or the deadline passes first. A local listener whose
// queue is full is asked again until the deadline.
UniqueFd connectSocket(int family, const sockaddr* address, socklen_t length, Deadline deadline);

// The same, to the Unix socket at `path`.
UniqueFd connectUnixSocket(const std::string& path, Deadline deadline);
// The same, to the socket of that name in the abstract namespace.
UniqueFd connectAbstractUnixSocket(std::string_view name, Deadline deadline);

// The pid of the process at the other end, as the kernel recorded it when
// the connection was made.
std::optional<pid_t> peerProcessId(int fd);

// Writes all of `bytes`, or fails at an error, a closed peer or the deadline.
bool writeAll(int fd, std::string_view bytes, Deadline deadline);

// Reads exactly `size` bytes into `buffer`, or fails the same way.
bool readExactly(int fd, void* buffer, std::size_t size, Deadline deadline);

}  // namespace platform
