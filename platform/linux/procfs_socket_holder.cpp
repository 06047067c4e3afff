// SPDX-License-Identifier: MIT
#include "procfs_socket_holder.h"

#include "netlink_unix_sockets.h"
#include "procfs_open_sockets.h"

namespace platform {

bool holdsListeningSocket(pid_t pid, const std::string& path) {
    if (pid <= 0) return false;
    const auto file = fileIdentity(path);
    const auto sockets = file ? dumpUnixSockets(SocketStates::listening, file) : std::nullopt;
    if (!sockets) return false;
    return openSocketsAmong(pid, listenersOf(*sockets, *file), 1) == 1;
}

}  // namespace platform
