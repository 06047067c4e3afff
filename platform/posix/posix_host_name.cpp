// SPDX-License-Identifier: MIT
#include "posix_host_name.h"

#include <limits.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // A name that fills the buffer is cut short without its terminator: the
    // last byte stays the zero it started as.
    if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    return std::string(name);
}

}  // namespace platform
