// SPDX-License-Identifier: MIT
#include "procfs_process_path.h"

#include <cstring>

namespace platform {

int ProcfsProcessPath::pidPath(std::int32_t pid, char* buffer, std::uint32_t bufferSize) {
    if (pid <= 0 || buffer == nullptr || bufferSize == 0) return 0;
    const auto& path = cache_->executablePath(pid);
    // No room left for the terminating zero byte means the path did not fit.
    if (!path || path->empty() || path->size() >= bufferSize) return 0;
    std::memcpy(buffer, path->c_str(), path->size() + 1);
    return int(path->size());
}

}  // namespace platform
