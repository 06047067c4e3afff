#pragma once
// One look at the user's sound server through the PulseAudio client API.
#include <chrono>
#include <optional>

#include "pulse_capture_model.h"

namespace platform::pulse {

// Connects without ever starting a server, reads the clients, the recording
// streams and the sources, and disconnects; gives nothing when the server is
// missing, refuses, or has not answered everything within `budget`.
std::optional<ServerSnapshot> takeServerSnapshot(std::chrono::steady_clock::duration budget);

}  // namespace platform::pulse
