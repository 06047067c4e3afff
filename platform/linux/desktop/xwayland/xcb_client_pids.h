// SPDX-License-Identifier: MIT
#pragma once
// The pids of XWayland clients as the X server knows them (the X Resource
// extension, from each client's socket), not as the clients claim them.
#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "posix_unix_socket.h"
#include "xwayland_window_pids.h"

namespace platform {

// For each X window id, the pid of the client that created it, asked of the
// compositor's own XWayland (its child, found by its command line and its
// socket, not by DISPLAY), and only when the pid behind the X socket is one
// of the compositor's processes (which made the socket) or a child of one.
// Windows it cannot vouch for are left out; nothing at all when there is no
// such XWayland or it could not be asked in time, so that a view is never
// taken for one it has no pid for.
std::optional<XClientPids> xwaylandClientPids(const std::vector<std::uint32_t>& windows,
                                              const std::vector<pid_t>& compositorProcesses, Deadline deadline);

}  // namespace platform
