// SPDX-License-Identifier: MIT
#pragma once
// The executables of processes from /proc, each read at most once per run and
// shared by everyone who asks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform {

// ROOT/proc/PID/exe (ROOT "" for this system) as the kernel shows it: once
// the file was replaced on disk, with " (deleted)" appended.
std::optional<std::string> processExecutableLink(const std::string& root, std::int32_t pid);

// The program a process runs: its own path, also after it was replaced.
std::optional<std::string> processExecutable(const std::string& root, std::int32_t pid);

class ProcfsProcessCache {
public:
    // processExecutableLink() and processExecutable() of this system's
    // process, from one reading.
    const std::optional<std::string>& executableLink(std::int32_t pid);
    const std::optional<std::string>& executablePath(std::int32_t pid);

private:
    struct Executable {
        std::optional<std::string> link, path;
    };
    const Executable& executable(std::int32_t pid);

    std::map<std::int32_t, Executable> executables_;
};

}  // namespace platform
