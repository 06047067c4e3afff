// SPDX-License-Identifier: MIT
#pragma once
// Executable paths from /proc/PID/exe.
#include <memory>

#include "process_path.h"
#include "procfs_process_cache.h"

namespace platform {

class ProcfsProcessPath final : public ProcessPath {
public:
    explicit ProcfsProcessPath(std::shared_ptr<ProcfsProcessCache> cache = std::make_shared<ProcfsProcessCache>())
        : cache_(std::move(cache)) {}
    int pidPath(std::int32_t pid, char* buffer, std::uint32_t bufferSize) override;

private:
    std::shared_ptr<ProcfsProcessCache> cache_;
};

}  // namespace platform
