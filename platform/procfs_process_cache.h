// SPDX-License-Identifier: MIT
#pragma once
// What /proc says about a process, each entry read at most once per run and
// shared by everyone who asks: the executable's path and the sockets among
// the open file descriptors.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "netlink_unix_sockets.h"

namespace platform {

class ProcfsProcessCache {
public:
    // The executable's path, the program's own even after it was replaced on
    // disk (where the kernel appends " (deleted)").
    const std::optional<std::string>& executablePath(std::int32_t pid);
    // Inodes of the sockets the process has open; empty when we may not look.
    const std::vector<SocketInode>& sockets(std::int32_t pid);

private:
    std::map<std::int32_t, std::optional<std::string>> executables_;
    std::map<std::int32_t, std::vector<SocketInode>> sockets_;
};

}  // namespace platform
