// SPDX-License-Identifier: MIT
#include "posix_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform {

bool readRegularFile(int folder, const char* path, std::string& text, std::size_t limit) {
    text.clear();
    // Non-blocking, so that not even the open of a planted fifo waits.
    const int fd = openat(folder, path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    const std::size_t size = info.st_size > 0 ? std::size_t(info.st_size) : 0;
    // A file that tells its size is read straight into the text in one read.
    std::size_t capacity = std::min(limit, size > 0 ? size : std::size_t(16384));
    std::size_t length = 0;
    ssize_t got = 0;
    for (;;) {
        if (length == capacity) {
            if (capacity >= limit) break;
            capacity = std::min(limit, capacity * 2);
        }
        text.resize(capacity);
        got = read(fd, text.data() + length, capacity - length);
        if (got <= 0) break;
        length += std::size_t(got);
        if (size > 0 && length >= size) break;
    }
    close(fd);
    text.resize(got < 0 ? 0 : length);
    return got >= 0;
}

std::optional<std::string> readRegularFile(int folder, const char* path, std::size_t limit) {
    std::string text;
    if (!readRegularFile(folder, path, text, limit)) return std::nullopt;
    return text;
}

}  // namespace platform
