#include "procfs_process_path.h"

#include <unistd.h>

#include <string>

namespace platform {

int ProcfsProcessPath::pidPath(std::int32_t pid, char* buffer, std::uint32_t bufferSize) {
    if (pid <= 0 || buffer == nullptr || bufferSize == 0) return 0;
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), buffer, bufferSize);
    // No room left for the terminating zero byte means the path did not fit.
    if (length <= 0 || std::uint32_t(length) >= bufferSize) {
        if (length > 0) buffer[0] = '\0';
        return 0;
    }
    buffer[length] = '\0';
    return int(length);
}

}  // namespace platform
