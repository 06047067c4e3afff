// SPDX-License-Identifier: MIT
#pragma once
// The kernel's table of local (AF_UNIX) sockets, through sock_diag: which
// sockets are bound to a given file, and to whom they are connected.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

using SocketInode = std::uint32_t;

// A file by its identity in the file system (st_dev, st_ino).
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct UnixSocket {
    SocketInode inode = 0;
    bool listening = false;
    std::optional<FileIdentity> boundFile;  // accepted sockets share their listener's
    SocketInode peer = 0;                   // 0 when not connected
};

std::optional<FileIdentity> fileIdentity(const std::string& path);

// Which sockets a dump asks for, by their state.
enum class SocketStates { all, listening, connected };

// One dump of this network namespace's local sockets; nothing when the kernel
// does not answer. With `boundTo`, only the sockets bound to that file are
// kept: a listener and the connections it accepted, out of the thousands of
// sockets a desktop has.
std::optional<std::vector<UnixSocket>> dumpUnixSockets(SocketStates states = SocketStates::all,
                                                       const std::optional<FileIdentity>& boundTo = std::nullopt);

// The kernel's entry of one socket, by its inode; nothing when there is no
// such local socket. A dump walks a table that changes meanwhile, and may
// skip a socket that was there all along; a lookup finds it.
std::optional<UnixSocket> lookUpUnixSocket(SocketInode inode);

// Whether `client` is the client end of a connection that a server accepted
// on the socket bound to `file`, asked of the kernel for this socket alone.
bool isClientOf(SocketInode client, const FileIdentity& file);

// The client ends of the connections a server accepted on the socket bound to `file`.
std::set<SocketInode> clientSocketsOf(const std::vector<UnixSocket>& sockets, const FileIdentity& file);

// The listening sockets bound to `file`: none when no server listens there.
std::set<SocketInode> listenersOf(const std::vector<UnixSocket>& sockets, const FileIdentity& file);

}  // namespace platform
