// SPDX-License-Identifier: MIT
#include "pulse_connection_attribution.h"

#include <algorithm>

namespace platform::pulse {

std::vector<std::int32_t> holdersOfUnaccountedClients(const ConnectionHolders& holders,
                                                      const ConnectionAccount& account) {
    const std::size_t clients = account.unaccountedClients, capturing = account.unaccountedCapturing;
    if (capturing == 0 || capturing > clients) return {};

    // A confirmed claim accounts for one connection its pid holds, shared or
    // not; every other connection stands for an unaccounted client.
    auto claimsLeft = account.confirmedClaims;
    std::vector<std::int32_t> soleHolders;  // one per unaccounted connection
    for (const auto& [connection, pids] : holders) {
        const auto claimant = std::find_if(pids.begin(), pids.end(), [&](std::int32_t pid) {
            const auto left = claimsLeft.find(pid);
            return left != claimsLeft.end() && left->second > 0;
        });
        if (claimant != pids.end()) {
            --claimsLeft[*claimant];
            continue;
        }
        // Nobody we can read, or a socket shared after fork: no one to name.
        if (pids.size() != 1) return {};
        soleHolders.push_back(*pids.begin());
    }
    if (soleHolders.size() != clients) return {};

    std::sort(soleHolders.begin(), soleHolders.end());
    soleHolders.erase(std::unique(soleHolders.begin(), soleHolders.end()), soleHolders.end());
    // Every unaccounted client records, so every holder does; else only a
    // process that holds them all is surely one of those recording.
    if (capturing == clients || soleHolders.size() == 1) return soleHolders;
    return {};
}

}  // namespace platform::pulse
