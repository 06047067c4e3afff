// SPDX-License-Identifier: MIT
#include "libproc_process_path.h"

#include <libproc.h>

namespace platform {

static_assert(PROC_PIDPATHINFO_MAXSIZE == kProcessPathBufferSize);

int LibprocProcessPath::pidPath(std::int32_t pid, char* buffer, std::uint32_t bufferSize) {
    return proc_pidpath(pid, buffer, bufferSize);
}

}  // namespace platform
