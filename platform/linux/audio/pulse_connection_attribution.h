// SPDX-License-Identifier: MIT
#pragma once
// Which processes hold the sound server's connections that no confirmed
// claim accounts for: a client that states a wrong pid still records through
// a connection the kernel shows some process holding. By elimination, and
// only where the kernel's table leaves no doubt.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "netlink_unix_sockets.h"

namespace platform::pulse {

// How the clients of the pulse protocol server, each on a connection of its
// own, account for the server's connections: the claims confirmed per pid,
// and the clients whose pid no confirmed claim gives (our own left out), with
// how many of those record.
struct ConnectionAccount {
    std::map<std::int32_t, std::size_t> confirmedClaims;
    std::size_t unaccountedClients = 0;
    std::size_t unaccountedCapturing = 0;
};

// Each of the server's connections (our own left out), with the processes
// that a scan of every process's descriptors found holding it: none where no
// process we may read holds it.
using ConnectionHolders = std::map<SocketInode, std::set<std::int32_t>>;

// The holders to report for the unaccounted clients, or none: unless the
// unaccounted connections are exactly as many as those clients and each has
// one holder, nothing; when every such client records, each holder; when
// only some do, the holder only if one process holds them all.
std::vector<std::int32_t> holdersOfUnaccountedClients(const ConnectionHolders& holders,
                                                      const ConnectionAccount& account);

}  // namespace platform::pulse
