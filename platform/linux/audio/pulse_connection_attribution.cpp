// SPDX-License-Identifier: MIT
#include "pulse_connection_attribution.h"

#include <algorithm>

namespace platform::pulse {

std::vector<std::int32_t> holdersOfUnaccountedClients(const ConnectionHolders& holders,
                                                      const ConnectionAccount& account) {
    if (account.unaccountedCapturing == 0) return {};

    // A confirmed claim accounts for a connection its pid holds, shared or
    // not, as long as the pid holds no more connections than it has claims:
    // beyond that, nothing tells which of its connections the claims are.
    std::map<std::int32_t, std::size_t> held;
    for (const auto& [connection, pids] : holders)
        for (const std::int32_t pid : pids) ++held[pid];
    const auto accounted = [&](const std::set<std::int32_t>& pids) {
        return std::any_of(pids.begin(), pids.end(), [&](std::int32_t pid) {
            const auto claims = account.confirmedClaims.find(pid);
            return claims != account.confirmedClaims.end() && held[pid] <= claims->second;
        });
    };
    std::set<std::int32_t> candidates;
    for (const auto& [connection, pids] : holders)
        // Shared after fork or passed on: each holder may be the one that records.
        if (!accounted(pids)) candidates.insert(pids.begin(), pids.end());
    return {candidates.begin(), candidates.end()};
}

}  // namespace platform::pulse
