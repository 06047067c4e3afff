// SPDX-License-Identifier: MIT
#pragma once
// Which processes hold the sound server's connections that no confirmed
// claim accounts for: a client that states a wrong pid still records through
// a connection the kernel shows some process holding.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "netlink_unix_sockets.h"

namespace platform::pulse {

// How the clients of the pulse protocol server, each on a connection of its
// own, account for the server's connections: the claims confirmed per pid,
// and how many of the clients whose pid no confirmed claim gives (our own
// left out) record.
struct ConnectionAccount {
    std::map<std::int32_t, std::size_t> confirmedClaims;
    std::size_t unaccountedCapturing = 0;
    // Of the unaccounted clients, those still connecting, that have not
    // named themselves yet: asked again, they will have.
    std::size_t stillConnecting = 0;
};

// Each of the server's connections (our own left out), with the processes
// that a scan of every process's descriptors found holding it: none where no
// process we may read holds it.
using ConnectionHolders = std::map<SocketInode, std::set<std::int32_t>>;

// The processes to report for the unaccounted clients that record: every
// holder of every connection that no confirmed claim accounts for, in pid
// order. Neither the kernel nor the server tells which of those connections
// carries the recording stream, so each holder may be the recorder; a
// recorder named with a few idle clients is a false alarm the user can see,
// one left out would be hidden. Nothing when no unaccounted client records.
std::vector<std::int32_t> holdersOfUnaccountedClients(const ConnectionHolders& holders,
                                                      const ConnectionAccount& account);

}  // namespace platform::pulse
