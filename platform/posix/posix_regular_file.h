// SPDX-License-Identifier: MIT
#pragma once
// Reading a small record file whole, without following it anywhere a record
// cannot be: only a regular file is read, never a fifo or a device.
#include <cstddef>
#include <optional>
#include <string>

namespace platform {

constexpr std::size_t kLargestRecordFile = std::size_t(1) << 20;

// `path` relative to the open folder `folder` (or AT_FDCWD); at most `limit`
// bytes. Files that tell their size are read up to it, so an ordinary file
// takes one read; the kernel's own files (size 0) are read to their end.
std::optional<std::string> readRegularFile(int folder, const char* path, std::size_t limit = kLargestRecordFile);

// The same into `text`, whose storage is kept from one file to the next;
// false (and `text` empty) where the other gives none.
bool readRegularFile(int folder, const char* path, std::string& text, std::size_t limit = kLargestRecordFile);

// A file whose kind is already known, so that it is not asked again: one of
// the kernel's per-process records, or a file that a folder listing showed
// as regular. Its last component is not followed, so a listed file swapped
// for a link is not read. A read that leaves room in the buffer is the end
// of such a file, so a small one takes one read.
bool readKnownFile(int folder, const char* path, std::string& text, std::size_t limit = kLargestRecordFile);
std::optional<std::string> readKnownFile(int folder, const char* path, std::size_t limit = kLargestRecordFile);

}  // namespace platform
