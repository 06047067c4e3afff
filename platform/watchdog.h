#pragma once
#include <chrono>

namespace platform {

// Ends the process with `exitStatus` once `after` has passed, whatever call
// it is blocked in: a last bound for waits that no library lets us limit,
// such as an X server that accepts the connection and never answers.
void armWatchdog(std::chrono::seconds after, int exitStatus);

}  // namespace platform
