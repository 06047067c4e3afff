// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include "quiet_process.h"

namespace platform {

void runQuietly() {
    std::signal(SIGPIPE, SIG_IGN);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    if (null != STDERR_FILENO) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

}  // namespace platform
