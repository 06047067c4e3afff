// SPDX-License-Identifier: MIT
#include "netlink_unix_sockets.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "posix_unique_fd.h"

namespace platform {
namespace {

// The kernel gives a bound file's device in its own encoding.
std::uint64_t userDevice(std::uint32_t kernelDevice) {
    return makedev(kernelDevice >> 20, kernelDevice & 0xFFFFF);
}

UnixSocket parse(const unix_diag_msg& message, const nlmsghdr& header) {
    UnixSocket socket;
    socket.inode = message.udiag_ino;
    socket.listening = message.udiag_state == TCP_LISTEN;
    const int headerLength = NLMSG_LENGTH(sizeof(unix_diag_msg));
    int left = int(header.nlmsg_len) - headerLength;
    auto* attribute = reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(&header) + headerLength);
    for (; RTA_OK(attribute, left); attribute = RTA_NEXT(attribute, left)) {
        const void* data = RTA_DATA(attribute);
        const std::size_t size = RTA_PAYLOAD(attribute);
        if (attribute->rta_type == UNIX_DIAG_PEER && size >= sizeof(std::uint32_t)) {
            std::memcpy(&socket.peer, data, sizeof(std::uint32_t));
        } else if (attribute->rta_type == UNIX_DIAG_VFS && size >= sizeof(unix_diag_vfs)) {
            unix_diag_vfs vfs;
            std::memcpy(&vfs, data, sizeof vfs);
            socket.boundFile = FileIdentity{userDevice(vfs.udiag_vfs_dev), vfs.udiag_vfs_ino};
        }
    }
    return socket;
}

}  // namespace

std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return std::nullopt;
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

namespace {

// NLMSG_OK's test, with the length left unsigned as the message's own is.
bool wholeMessage(const nlmsghdr* header, std::size_t left) {
    return left >= sizeof(nlmsghdr) && header->nlmsg_len >= sizeof(nlmsghdr) && header->nlmsg_len <= left;
}

// The message after `header`, and what is left after it (NLMSG_NEXT).
const nlmsghdr* nextMessage(const nlmsghdr* header, std::size_t& left) {
    const std::size_t step = std::min<std::size_t>(NLMSG_ALIGN(header->nlmsg_len), left);
    left -= step;
    return reinterpret_cast<const nlmsghdr*>(reinterpret_cast<const char*>(header) + step);
}

// Sends one request to the kernel and hands each socket of its answer to
// `found`; false when the kernel does not answer, or refuses.
template <typename Found>
bool askKernel(std::uint16_t flags, const unix_diag_req& request, Found found) {
    const UniqueFd netlink(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (netlink.get() < 0) return false;

    struct {
        nlmsghdr header;
        unix_diag_req request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = std::uint16_t(NLM_F_REQUEST | flags);
    query.header.nlmsg_seq = 1;
    query.request = request;
    query.request.sdiag_family = AF_UNIX;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(netlink.get(), &query, sizeof query, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        ssize_t(sizeof query))
        return false;

    const bool dump = (flags & NLM_F_DUMP) != 0;
    alignas(nlmsghdr) std::array<char, 32768> buffer;
    for (;;) {
        // The kernel sizes its dump messages to the buffers we read with; a
        // cut one would lose sockets, so it fails the dump.
        sockaddr_nl sender{};
        socklen_t senderSize = sizeof sender;
        const ssize_t received = recvfrom(netlink.get(), buffer.data(), buffer.size(), MSG_TRUNC,
                                          reinterpret_cast<sockaddr*>(&sender), &senderSize);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) return false;
        // Only the kernel's answer counts; another process may write to us too.
        if (senderSize != sizeof sender || sender.nl_pid != 0) continue;
        if (std::size_t(received) > buffer.size()) return false;
        std::size_t left = std::size_t(received);
        for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer.data()); wholeMessage(header, left);
             header = nextMessage(header, left)) {
            if (header->nlmsg_seq != query.header.nlmsg_seq) continue;
            if (header->nlmsg_type == NLMSG_DONE) return true;
            if (header->nlmsg_type == NLMSG_ERROR) return false;
            if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
                continue;
            unix_diag_msg message;
            std::memcpy(&message, NLMSG_DATA(header), sizeof message);
            found(parse(message, *header));
            // A lookup of one socket is answered by one message, without an end mark.
            if (!dump) return true;
        }
    }
}

}  // namespace

std::optional<std::vector<UnixSocket>> dumpUnixSockets(SocketStates states,
                                                       const std::optional<FileIdentity>& boundTo) {
    unix_diag_req request{};
    request.udiag_states = states == SocketStates::listening   ? 1u << TCP_LISTEN
                           : states == SocketStates::connected ? 1u << TCP_ESTABLISHED
                                                               : ~0u;
    request.udiag_show = UDIAG_SHOW_VFS | UDIAG_SHOW_PEER;
    std::vector<UnixSocket> sockets;
    const bool answered = askKernel(NLM_F_DUMP, request, [&](const UnixSocket& socket) {
        if (!boundTo || socket.boundFile == boundTo) sockets.push_back(socket);
    });
    if (!answered) return std::nullopt;
    return sockets;
}

std::optional<UnixSocket> lookUpUnixSocket(SocketInode inode) {
    unix_diag_req request{};
    request.udiag_states = ~0u;
    request.udiag_ino = inode;
    request.udiag_show = UDIAG_SHOW_VFS | UDIAG_SHOW_PEER;
    // Any socket of that inode: we know no cookie.
    request.udiag_cookie[0] = request.udiag_cookie[1] = ~0u;
    std::optional<UnixSocket> found;
    if (!askKernel(0, request, [&](const UnixSocket& socket) { found = socket; }) || !found || found->inode != inode)
        return std::nullopt;
    return found;
}

bool isClientOf(SocketInode client, const FileIdentity& file) {
    const auto socket = lookUpUnixSocket(client);
    if (!socket || socket->listening || socket->peer == 0) return false;
    const auto accepted = lookUpUnixSocket(socket->peer);
    return accepted && !accepted->listening && accepted->boundFile == file && accepted->peer == client;
}

std::set<SocketInode> clientSocketsOf(const std::vector<UnixSocket>& sockets, const FileIdentity& file) {
    std::set<SocketInode> clients;
    for (const UnixSocket& socket : sockets)
        if (!socket.listening && socket.boundFile == file && socket.peer != 0) clients.insert(socket.peer);
    return clients;
}

std::set<SocketInode> listenersOf(const std::vector<UnixSocket>& sockets, const FileIdentity& file) {
    std::set<SocketInode> listeners;
    for (const UnixSocket& socket : sockets)
        if (socket.listening && socket.boundFile == file) listeners.insert(socket.inode);
    return listeners;
}

}  // namespace platform
