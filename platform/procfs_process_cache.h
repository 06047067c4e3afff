// SPDX-License-Identifier: MIT
#pragma once
// The executables of processes from /proc, each read at most once per run and
// shared by everyone who asks.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform {

class ProcfsProcessCache {
public:
    // The executable's path, the program's own even after it was replaced on
    // disk (where the kernel appends " (deleted)").
    const std::optional<std::string>& executablePath(std::int32_t pid);

private:
    std::map<std::int32_t, std::optional<std::string>> executables_;
};

}  // namespace platform
