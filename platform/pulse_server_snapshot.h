// SPDX-License-Identifier: MIT
#pragma once
// One look at the user's sound server through the PulseAudio client API.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "pulse_capture_model.h"

namespace platform::pulse {

// Connects to `address` (and nowhere else, never starting a server) with the
// cookie read from `cookieFile`, reads the clients, the recording streams and
// the sources, and disconnects. `machineId` is the one our own client states
// (libraryMachineId()); the library reads it itself when none is given. A
// refused connection is tried again while `mayRetry()` says the refusal can
// pass (a full listen queue) and time is left. Gives nothing when the server
// refuses, or has not answered everything within `budget`.
std::optional<ServerSnapshot> takeServerSnapshot(const std::string& address, const std::string& cookieFile,
                                                 const std::optional<std::string>& machineId,
                                                 std::chrono::steady_clock::duration budget,
                                                 const std::function<bool()>& mayRetry);

}  // namespace platform::pulse
