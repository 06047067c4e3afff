// SPDX-License-Identifier: MIT
#include "pulse_sandbox_claims.h"

#include <map>
#include <optional>

namespace platform::pulse {

std::vector<CaptureProcess> withSandboxedClaims(std::vector<CaptureProcess> processes, const SandboxHost& host) {
    std::vector<std::optional<std::int32_t>> mapped(processes.size());
    std::map<std::int32_t, std::size_t> claimsOf;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const CaptureProcess& process = processes[i];
        if (process.pid || !process.portalAppId || !process.claimedPid) continue;
        std::optional<std::int32_t> only;
        std::size_t candidates = 0;
        for (const std::int32_t pid : host.processesOf(*process.portalAppId, *process.claimedPid)) {
            if (!host.holdsServerConnections(pid, 1)) continue;
            only = pid;
            ++candidates;
        }
        if (candidates != 1) continue;
        mapped[i] = only;
        ++claimsOf[*only];
    }

    std::vector<CaptureProcess> result;
    std::map<std::int32_t, std::size_t> slotOfPid;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        CaptureProcess& process = processes[i];
        // More claims than the process has connections: some are impostors,
        // and nothing tells which.
        if (mapped[i] && host.holdsServerConnections(*mapped[i], claimsOf[*mapped[i]])) process.pid = mapped[i];
        if (process.pid) {
            if (const auto slot = slotOfPid.find(*process.pid); slot != slotOfPid.end()) {
                CaptureProcess& first = result[slot->second];
                first.runningInput = first.runningInput || process.runningInput;
                if (!first.appId) first.appId = process.appId;
                continue;
            }
            slotOfPid.emplace(*process.pid, result.size());
        }
        result.push_back(std::move(process));
    }
    return result;
}

}  // namespace platform::pulse
