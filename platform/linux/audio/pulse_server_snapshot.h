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
#include "pulse_server_address.h"

namespace platform::pulse {

// Tries `addresses` in order, as the client library does, within one
// `budget`, and at the first local socket that accepts (never starting a
// server) authenticates with `cookie` and our credentials, reads the
// clients, the recording streams and the sources, and disconnects. An
// address that refuses, or that nothing listens at, passes to the next. A
// refused connection, or one closed before any reply, is tried again while
// `mayRetry(socketPath)` says the refusal can pass (a full listen queue, a
// server at its limit of clients) and time is left. A network address that
// accepts is where the user's clients go, and no client there can be
// confirmed by this kernel: nothing, as for a host name, which we do not
// resolve. `machineId` goes into our own client's properties when there is
// one. Gives nothing when the server refuses, says anything malformed, or
// has not answered everything within `budget`. Clients keep the properties
// the rules read (all of them with `allClientProperties`, for a tool that
// shows the lists). `whileWaiting` is given the time spent waiting for the
// server, a short step at a time (see receiveSome).
struct SnapshotOptions {
    std::uint32_t offeredVersion = protocol::kOurVersion;  // for tests that play an older client
    bool allClientProperties = false;
    std::function<bool()> whileWaiting;
};
struct AnsweredSnapshot {
    std::string socketPath;  // the socket of the server that answered
    ServerSnapshot snapshot;
};
std::optional<AnsweredSnapshot> takeServerSnapshot(const std::vector<ServerAddress>& addresses,
                                                   const protocol::Cookie& cookie,
                                                   const std::optional<std::string>& machineId,
                                                   std::chrono::steady_clock::duration budget,
                                                   const std::function<bool(const std::string& socketPath)>& mayRetry,
                                                   const SnapshotOptions& options = {});

}  // namespace platform::pulse
