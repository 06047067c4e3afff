// SPDX-License-Identifier: MIT
#include "posix_folder_listing.h"

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstddef>

namespace platform {

bool listFolder(int folder, const std::function<void(std::string_view name, unsigned char type)>& visit,
                ListingEnd end) {
    alignas(dirent64) char buffer[16384];
    // The longest record: its header, a name of NAME_MAX bytes and its zero, aligned.
    constexpr std::size_t kLongestRecord = (offsetof(dirent64, d_name) + NAME_MAX + 1 + 7) / 8 * 8;
    for (;;) {
        const ssize_t got = getdents64(folder, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") visit(name, entry->d_type);
        }
        if (end == ListingEnd::shortRead && sizeof buffer - std::size_t(got) >= kLongestRecord) return true;
    }
}

}  // namespace platform
