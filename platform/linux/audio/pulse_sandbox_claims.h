// SPDX-License-Identifier: MIT
#pragma once
// A client in a Flatpak sandbox states the pid it has inside the sandbox.
// Where the server vouches for its app id, that pid names the one host
// process that runs as that app with that innermost namespace pid and holds a
// connection to the server; none or several, and the claim stays unconfirmed.
#include <functional>
#include <string>
#include <vector>

#include "pulse_capture_model.h"

namespace platform::pulse {

struct SandboxHost {
    // Host pids of the processes of Flatpak app `appId` whose innermost
    // namespace pid is `namespacePid`.
    std::function<std::vector<std::int32_t>(const std::string& appId, std::int32_t namespacePid)> processesOf;
    // Whether the kernel shows the process holding at least `count` connections to the server.
    std::function<bool(std::int32_t pid, std::size_t count)> holdsServerConnections;
};

// Gives the unconfirmed sandboxed entries their host pid, one entry per
// process as before.
std::vector<CaptureProcess> withSandboxedClaims(std::vector<CaptureProcess> processes, const SandboxHost& host);

}  // namespace platform::pulse
