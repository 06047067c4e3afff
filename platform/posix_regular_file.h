// SPDX-License-Identifier: MIT
#pragma once
// Reading a small record file whole, without following it anywhere a record
// cannot be: only a regular file is read, never a fifo or a device.
#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// `path` relative to the open folder `folder` (or AT_FDCWD); at most `limit`
// bytes. Files that tell their size are read up to it, so an ordinary file
// takes one read; the kernel's own files (size 0) are read to their end.
std::optional<std::string> readRegularFile(int folder, const char* path, std::size_t limit = std::size_t(1) << 20);

// The same into `text`, whose storage is kept from one file to the next;
// false (and `text` empty) where the other gives none.
bool readRegularFile(int folder, const char* path, std::string& text, std::size_t limit = std::size_t(1) << 20);

}  // namespace platform
