#include "silent_process.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void silenceStandardError() {
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    if (null != STDERR_FILENO) {
        dup2(null, STDERR_FILENO);
        close(null);
    }
}

}  // namespace platform
