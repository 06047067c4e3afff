// SPDX-License-Identifier: MIT
#pragma once
// Executable paths from libproc.
#include "process_path.h"

namespace platform {

class LibprocProcessPath final : public ProcessPath {
public:
    int pidPath(std::int32_t pid, char* buffer, std::uint32_t bufferSize) override;
};

}  // namespace platform
