// SPDX-License-Identifier: MIT
#include "posix_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> readRegularFile(int folder, const char* path, std::size_t limit) {
    // Non-blocking, so that not even the open of a planted fifo waits.
    const int fd = openat(folder, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    const std::size_t size = info.st_size > 0 ? std::size_t(info.st_size) : 0;
    std::string text;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, std::size_t(got));
        if ((size > 0 && text.size() >= size) || text.size() >= limit) break;
    }
    close(fd);
    if (got < 0) return std::nullopt;
    if (text.size() > limit) text.resize(limit);
    return text;
}

}  // namespace platform
