// SPDX-License-Identifier: MIT
// compiled as a source of: micprobe
// Compiles for macOS, as the POSIX helpers' headers are on the program's
// path, but calls hostName(), whose source only the Linux build compiles:
// the link check must name it.
#include "posix_host_name.h"

bool hasHostName() {
    return platform::hostName().has_value();
}
