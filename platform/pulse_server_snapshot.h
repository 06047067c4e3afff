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
// `budget`. `whileWaiting` is given the time spent waiting for the server,
// a short step at a time (see receiveSome). `offeredVersion` is for tests
// that play an older client.
std::optional<ServerSnapshot> takeServerSnapshot(const std::string& socketPath, const protocol::Cookie& cookie,
                                                 const std::optional<std::string>& machineId,
                                                 std::chrono::steady_clock::duration budget,
                                                 const std::function<bool()>& mayRetry,
                                                 std::uint32_t offeredVersion = protocol::kOurVersion,
                                                 const std::function<bool()>& whileWaiting = {});

}  // namespace platform::pulse
