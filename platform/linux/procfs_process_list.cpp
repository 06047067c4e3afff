// SPDX-License-Identifier: MIT
#include "procfs_process_list.h"

#include <fcntl.h>

#include <charconv>
#include <string_view>

#include "posix_folder_listing.h"
#include "posix_unique_fd.h"

namespace platform {

bool forEachProcess(const std::string& root, const std::function<void(std::int32_t pid)>& visit,
                    std::chrono::steady_clock::time_point deadline) {
    const UniqueFd proc(open((root + "/proc").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) return false;
    bool late = false;
    const bool whole = listFolder(proc.get(), [&](std::string_view name, unsigned char) {
        // A crowd of processes costs a walk time that the run may not have:
        // once the deadline passes, the rest of the listing is skipped.
        late = late || (deadline != std::chrono::steady_clock::time_point::max() &&
                        std::chrono::steady_clock::now() >= deadline);
        if (late) return;
        // Only a process's folder is named by a number alone.
        std::int32_t pid = 0;
        const char* end = name.data() + name.size();
        const auto [last, error] = std::from_chars(name.data(), end, pid);
        if (error == std::errc() && last == end && pid > 0) visit(pid);
    });
    return whole && !late;
}

}  // namespace platform
