// SPDX-License-Identifier: MIT
#pragma once
// Which processes hold a connection to the X server, as the kernel tells it:
// the server is the process at the other end of our own connection
// (serverProcessesOf), and a process is its client while one of the
// process's sockets is connected to one of the server's. This is how a
// window's claimed owner is confirmed where the X server itself names no
// pids.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <unordered_map>

#include "netlink_unix_sockets.h"

namespace platform {

class XServerClients {
public:
    // `connection`: our own descriptor of a connection to the X server; the
    // server is looked for by `deadline`.
    XServerClients(int connection, std::chrono::steady_clock::time_point deadline)
        : connection_(connection), deadline_(deadline) {}

    // False also when the kernel cannot tell: a TCP connection, a server of
    // another user whose descriptors we may not read.
    bool holdsConnection(pid_t pid);

private:
    bool learnServer();

    int connection_;
    std::chrono::steady_clock::time_point deadline_;
    std::optional<bool> learned_;
    std::set<SocketInode> serverSockets_;
    std::unordered_map<SocketInode, SocketInode> peers_;  // every connected local socket's peer
    std::unordered_map<pid_t, bool> answers_;
};

}  // namespace platform
