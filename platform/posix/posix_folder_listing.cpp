// SPDX-License-Identifier: MIT
#include "posix_folder_listing.h"

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>

namespace platform {

bool listFolder(int folder, const std::function<void(std::string_view name, unsigned char type)>& visit) {
    alignas(dirent64) char buffer[16384];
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
    }
}

}  // namespace platform
