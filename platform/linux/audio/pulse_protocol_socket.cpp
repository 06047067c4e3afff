// SPDX-License-Identifier: MIT
#include "pulse_protocol_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::pulse::protocol {
namespace {

// What one read asks for: a small reply comes in one, a long list in few.
constexpr std::size_t kReadSize = 64 * 1024;

}  // namespace

bool sendWithCredentials(int fd, std::string_view bytes, Deadline deadline) {
    const ucred credentials{getpid(), getuid(), getgid()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof credentials)] = {};
    iovec part{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_CREDENTIALS;
    header->cmsg_len = CMSG_LEN(sizeof credentials);
    std::memcpy(CMSG_DATA(header), &credentials, sizeof credentials);
    for (;;) {
        const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent >= 0) return writeAll(fd, bytes.substr(std::size_t(sent)), deadline);
        if (errno == EINTR) continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitWritable(fd, deadline)) return false;
    }
}

Received receiveSome(int fd, FrameAssembler& frames, Deadline deadline, const std::function<bool()>& whileWaiting) {
    bool working = bool(whileWaiting);
    for (;;) {
        const auto space = frames.space(kReadSize);
        const ssize_t got = recv(fd, space.data(), space.size(), 0);
        if (got > 0) {
            frames.received(std::size_t(got));
            return Received::bytes;
        }
        // A peer that hangs up with our requests unread resets the connection.
        if (got == 0 || errno == ECONNRESET) return Received::closed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return Received::failed;
        // The server is still at it: a step of ours, then a look again.
        if (working && MonotonicClock::now() < deadline && (working = whileWaiting())) continue;
        if (!waitReadable(fd, deadline)) return Received::failed;
    }
}

}  // namespace platform::pulse::protocol
