// SPDX-License-Identifier: MIT
#pragma once
#include <sys/types.h>

#include <string>

namespace platform {

// True when process `pid` holds the listening Unix socket bound at `path`
// (the kernel's socket table through sock_diag, against the process's open
// files). A compositor may be two processes: one that made the socket and
// keeps it across restarts, and the one it hands the socket to, which then
// serves the desktop's other interfaces.
bool holdsListeningSocket(pid_t pid, const std::string& path);

}  // namespace platform
