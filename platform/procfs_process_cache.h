// SPDX-License-Identifier: MIT
#pragma once
// The executables of processes from /proc, each read at most once per run and
// shared by everyone who asks.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "netlink_unix_sockets.h"

namespace platform {

class ProcfsProcessCache {
public:
    // The executable's path, the program's own even after it was replaced on
    // disk (where the kernel appends " (deleted)").
    const std::optional<std::string>& executablePath(std::int32_t pid);

private:
    std::map<std::int32_t, std::optional<std::string>> executables_;
};

// How many of `sockets` the process has open, counted until `enough` are
// found; 0 when we may not look at its descriptors.
std::size_t openSocketsAmong(std::int32_t pid, const std::set<SocketInode>& sockets, std::size_t enough);

}  // namespace platform
