// SPDX-License-Identifier: MIT
#include "procfs_x_server_clients.h"

#include "procfs_open_sockets.h"
#include "procfs_x_server_process.h"

namespace platform {

bool XServerClients::learnServer() {
    if (learned_) return *learned_;
    learned_ = false;
    for (const pid_t server : serverProcessesOf(connection_, deadline_))
        openSocketsWhere(
            server,
            [&](SocketInode inode) {
                serverSockets_.insert(inode);
                return false;
            },
            SIZE_MAX);
    const auto sockets = dumpUnixSockets(SocketStates::connected);
    if (serverSockets_.empty() || !sockets) return false;
    peers_.reserve(sockets->size());
    for (const UnixSocket& socket : *sockets)
        if (socket.peer) peers_.emplace(socket.inode, socket.peer);
    return *learned_ = true;
}

bool XServerClients::holdsConnection(pid_t pid) {
    if (const auto known = answers_.find(pid); known != answers_.end()) return known->second;
    const auto connectedToServer = [&](SocketInode inode) {
        const auto peer = peers_.find(inode);
        return peer != peers_.end() && serverSockets_.count(peer->second) > 0;
    };
    return answers_[pid] = learnServer() && openSocketsWhere(pid, connectedToServer, 1) > 0;
}

}  // namespace platform
