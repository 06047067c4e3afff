// SPDX-License-Identifier: MIT
#include "posix_unix_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

namespace platform {
namespace {

constexpr auto kFullQueueRetry = std::chrono::milliseconds(5);

}  // namespace

UniqueFd connectSocket(int family, const sockaddr* address, socklen_t length, Deadline deadline) {
    UniqueFd fd{socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)};
    if (!fd) return {};
    for (;;) {
        if (connect(fd.get(), address, length) == 0) return fd;
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
            // A full listen queue refuses without starting a connection (and the
            // socket polls writable all the same): ask again shortly, until the deadline.
            if (MonotonicClock::now() >= deadline) return {};
            sleepUntil(std::min(deadline, MonotonicClock::now() + kFullQueueRetry));
            continue;
        }
        if (errno != EINPROGRESS) return {};
        if (!waitForEvents(fd.get(), POLLOUT, deadline)) return {};
        int error = 0;
        socklen_t errorLength = sizeof error;
        if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) return {};
        return fd;
    }
}

UniqueFd connectUnixSocket(const std::string& path, Deadline deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos) return {};
    std::memcpy(address.sun_path, path.data(), path.size());
    return connectSocket(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline);
}

UniqueFd connectAbstractUnixSocket(std::string_view name, Deadline deadline) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The name follows a NUL byte, and its length alone marks its end.
    if (name.size() >= sizeof address.sun_path) return {};
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return connectSocket(AF_UNIX, reinterpret_cast<const sockaddr*>(&address),
                         socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size()), deadline);
}

std::optional<pid_t> peerProcessId(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
        return std::nullopt;
    if (credentials.pid <= 0) return std::nullopt;
    return credentials.pid;
}

bool writeAll(int fd, std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
        const ssize_t written = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written > 0) {
            bytes.remove_prefix(std::size_t(written));
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitForEvents(fd, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

bool readExactly(int fd, void* buffer, std::size_t size, Deadline deadline) {
    auto* at = static_cast<char*>(buffer);
    while (size > 0) {
        const ssize_t got = recv(fd, at, size, 0);
        if (got > 0) {
            at += got;
            size -= std::size_t(got);
            continue;
        }
        if (got == 0) return false;  // the peer closed the connection
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitForEvents(fd, POLLIN, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace platform
