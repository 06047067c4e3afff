// SPDX-License-Identifier: MIT
#pragma once
// The process that serves a local X connection, as the kernel knows it. The
// socket's listener (SO_PEERCRED) need not be the server: a Wayland
// compositor makes the X socket and hands it to its XWayland, which accepts
// the connections. The one that serves ours holds the other end of it: the
// kernel's socket table (sock_diag) names that socket, and the descriptors
// in /proc show who holds it.
#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The processes that hold the other end of the local stream connection `fd`:
// the listener alone when it holds it, else every holder; none when the
// connection is not local, its listener's descriptors may not be read, or
// its other end is in no process we may look at, or the walk of /proc that
// looks for it cannot end by `deadline`.
std::vector<pid_t> serverProcessesOf(int fd, std::chrono::steady_clock::time_point deadline);

// Whether the executable at `path` (as /proc/PID/exe names it) is XWayland's.
bool isXwaylandExecutable(const std::string& path);

// Whether a process of XWayland serves the X connection `fd`; nothing when
// no process that serves it can be seen by `deadline`, or one's executable
// cannot be read.
std::optional<bool> servedByXwayland(int fd, std::chrono::steady_clock::time_point deadline);

}  // namespace platform
