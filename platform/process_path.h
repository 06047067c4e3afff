// SPDX-License-Identifier: MIT
#pragma once
// The kernel's answer to "which executable does this process run".
#include <cstdint>

namespace platform {

constexpr std::uint32_t kProcessPathBufferSize = 4096;  // PROC_PIDPATHINFO_MAXSIZE

class ProcessPath {
public:
    virtual ~ProcessPath() = default;
    // Writes the executable's path and a terminating zero byte into `buffer`.
    // Returns the path's length when a path was written, 0 or less otherwise.
    virtual int pidPath(std::int32_t pid, char* buffer, std::uint32_t bufferSize) = 0;
};

}  // namespace platform
