// SPDX-License-Identifier: MIT
#include "posix_regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform {
namespace {

// Non-blocking, so that not even the open of a planted fifo waits.
constexpr int kRecordOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr std::size_t kFirstBuffer = 16384;

// Reads `fd` into `text` until a read returns less than asked, or `size`
// bytes when the file told its size. A file of unknown size is read first
// into a buffer on the stack, so that a small one (every record of /proc)
// costs no text storage cleared beyond its own bytes.
bool readOpenFile(int fd, std::size_t size, std::string& text, std::size_t limit) {
    std::size_t capacity = std::min(limit, size > 0 ? size : kFirstBuffer);
    std::size_t length = 0;
    ssize_t got = 0;
    if (size == 0) {
        char first[kFirstBuffer];
        got = read(fd, first, capacity);
        if (got > 0) {
            text.assign(first, std::size_t(got));
            length = std::size_t(got);
        }
        if (got <= 0 || length < capacity) {
            close(fd);
            text.resize(got < 0 ? 0 : length);
            return got >= 0;
        }
    }
    for (;;) {
        if (length == capacity) {
            if (capacity >= limit) break;
            capacity = std::min(limit, capacity * 2);
        }
        text.resize(capacity);
        got = read(fd, text.data() + length, capacity - length);
        if (got <= 0) break;
        length += std::size_t(got);
        if (size > 0 ? length >= size : length < capacity) break;
    }
    close(fd);
    text.resize(got < 0 ? 0 : length);
    return got >= 0;
}

}  // namespace

bool readRegularFile(int folder, const char* path, std::string& text, std::size_t limit) {
    text.clear();
    const int fd = openat(folder, path, kRecordOpenFlags);
    if (fd < 0) return false;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    // A file that tells its size is read straight into the text in one read.
    return readOpenFile(fd, info.st_size > 0 ? std::size_t(info.st_size) : 0, text, limit);
}

std::optional<std::string> readRegularFile(int folder, const char* path, std::size_t limit) {
    std::string text;
    if (!readRegularFile(folder, path, text, limit)) return std::nullopt;
    return text;
}

bool readKnownFile(int folder, const char* path, std::string& text, std::size_t limit) {
    text.clear();
    const int fd = openat(folder, path, kRecordOpenFlags | O_NOFOLLOW);
    return fd >= 0 && readOpenFile(fd, 0, text, limit);
}

std::optional<std::string> readKnownFile(int folder, const char* path, std::size_t limit) {
    std::string text;
    if (!readKnownFile(folder, path, text, limit)) return std::nullopt;
    return text;
}

}  // namespace platform
