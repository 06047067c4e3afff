// SPDX-License-Identifier: MIT
#pragma once
// Which of a set of sockets a process holds, from its descriptors in /proc.
#include <cstdint>
#include <set>

#include "netlink_unix_sockets.h"

namespace platform {

// How many of `sockets` the process has open, counted until `enough` are
// found; 0 when we may not look at its descriptors.
std::size_t openSocketsAmong(std::int32_t pid, const std::set<SocketInode>& sockets, std::size_t enough);

}  // namespace platform
