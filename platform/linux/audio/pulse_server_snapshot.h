// SPDX-License-Identifier: MIT
#pragma once
// One look at the user's sound server, in the PulseAudio native protocol that
// PulseAudio and pipewire-pulse both serve, spoken by us over its local socket.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "pulse_capture_model.h"
#include "pulse_protocol_messages.h"

namespace platform::pulse {

// Connects to the local socket at `socketPath` (and nowhere else, never
// starting a server), authenticates with `cookie` and our credentials, reads
// the clients, the recording streams and the sources, and disconnects.
// `machineId` goes into our own client's properties when there is one. A
// refused connection, or one closed before any reply, is tried again while
// `mayRetry()` says the refusal can pass (a full listen queue, a server at
// its limit of clients) and time is left. Gives nothing when the server
// refuses, says anything malformed, or has not answered everything within
// `budget`. Clients keep the properties the rules read (all of them with
// `allClientProperties`, for a tool that shows the lists). `whileWaiting` is
// given the time spent waiting for the server, a short step at a time (see
// receiveSome).
struct SnapshotOptions {
    std::uint32_t offeredVersion = protocol::kOurVersion;  // for tests that play an older client
    bool allClientProperties = false;
    std::function<bool()> whileWaiting;
};
std::optional<ServerSnapshot> takeServerSnapshot(const std::string& socketPath, const protocol::Cookie& cookie,
                                                 const std::optional<std::string>& machineId,
                                                 std::chrono::steady_clock::duration budget,
                                                 const std::function<bool()>& mayRetry,
                                                 const SnapshotOptions& options = {});

}  // namespace platform::pulse
