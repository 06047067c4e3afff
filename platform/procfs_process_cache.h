// SPDX-License-Identifier: MIT
#pragma once
// The executables of processes from /proc, each read at most once per run and
// shared by everyone who asks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform {

// The program a process runs, from ROOT/proc/PID/exe (ROOT "" for this
// system): its own path, also after it was replaced on disk, where the kernel
// appends " (deleted)".
std::optional<std::string> processExecutable(const std::string& root, std::int32_t pid);

class ProcfsProcessCache {
public:
    // processExecutable() of this system's process.
    const std::optional<std::string>& executablePath(std::int32_t pid);

private:
    std::map<std::int32_t, std::optional<std::string>> executables_;
};

}  // namespace platform
