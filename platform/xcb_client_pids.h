// SPDX-License-Identifier: MIT
#pragma once
// The pids of XWayland clients as the X server knows them (the X Resource
// extension, from each client's socket), not as the clients claim them.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <vector>

#include "posix_unix_socket.h"

namespace platform {

// For each X window id, the pid of the client that created it, asked of the
// X server of DISPLAY, and only when that server is an XWayland that
// `compositor` runs: the pid behind the X socket is the compositor (which
// made the socket) or its child. Windows
// it cannot vouch for are left out.
std::map<std::uint32_t, std::int32_t> xwaylandClientPids(const std::vector<std::uint32_t>& windows,
                                                         pid_t compositor, Deadline deadline);

}  // namespace platform
