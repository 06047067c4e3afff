// SPDX-License-Identifier: MIT
#pragma once
// Which of a set of sockets a process holds, from its descriptors in /proc.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "netlink_unix_sockets.h"

namespace platform {

// How many of the sockets the process has open are ones that `counts`
// accepts, counted until `enough` are found; 0 when we may not look at its
// descriptors.
std::size_t openSocketsWhere(std::int32_t pid, const std::function<bool(SocketInode)>& counts, std::size_t enough);

// The same for the sockets of a set.
std::size_t openSocketsAmong(std::int32_t pid, const std::set<SocketInode>& sockets, std::size_t enough);

// Every one of `sockets`, with the processes that hold it: each process of
// /proc whose descriptors we may read, looked at once. Where a listing was
// cut short, no holder of any: the walk cannot tell one holder from two.
// Nothing once `deadline` passes before the walk has seen every process.
std::optional<std::map<SocketInode, std::set<std::int32_t>>> holdersOfSockets(
    const std::set<SocketInode>& sockets, std::chrono::steady_clock::time_point deadline);

}  // namespace platform
