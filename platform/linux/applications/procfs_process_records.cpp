// SPDX-License-Identifier: MIT
#include "procfs_process_records.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "posix_regular_file.h"
#include "procfs_process_cache.h"
#include "procfs_process_list.h"

namespace platform {

std::string ProcfsProcessRecords::entry(const char* name) const {
    return root_ + "/proc/" + std::to_string(pid_) + "/" + name;
}

// A file in the process's root is the process's to make: anything may be there.
std::optional<std::string> ProcfsProcessRecords::flatpakInfo() {
    return readRegularFile(AT_FDCWD, entry("root/.flatpak-info").c_str());
}

std::optional<std::string> ProcfsProcessRecords::cgroups() {
    return readKnownFile(AT_FDCWD, entry("cgroup").c_str());
}

std::optional<std::string> ProcfsProcessRecords::environment() {
    return readKnownFile(AT_FDCWD, entry("environ").c_str());
}

std::optional<std::string> ProcfsProcessRecords::executable() {
    return executableOf_ ? executableOf_(pid_) : processExecutable(root_, pid_);
}

bool ProcfsProcessRecords::isFolder(const std::string& path) {
    struct stat info {};
    return stat((root_ + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ProcfsProcessRecords::isFile(const std::string& path) {
    struct stat info {};
    return stat((root_ + path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::int32_t> processesWithNamespacePid(const std::string& root, std::int32_t namespacePid,
                                                    std::chrono::steady_clock::time_point deadline) {
    std::vector<std::int32_t> found;
    forEachProcess(
        root,
        [&](std::int32_t pid) {
            // Only a process in a pid namespace of its own can have stated another pid.
            const auto status = readKnownFile(AT_FDCWD, (root + "/proc/" + std::to_string(pid) + "/status").c_str());
            if (!status) return;
            const auto pids = xdg::namespacePids(*status);
            if (pids.size() >= 2 && pids.back() == namespacePid) found.push_back(pid);
        },
        deadline);
    return found;
}

std::vector<std::int32_t> flatpakProcessesWithNamespacePid(const std::string& root, const std::string& appId,
                                                           std::int32_t namespacePid) {
    std::vector<std::int32_t> found;
    for (const std::int32_t pid : processesWithNamespacePid(root, namespacePid)) {
        const auto info =
            readRegularFile(AT_FDCWD, (root + "/proc/" + std::to_string(pid) + "/root/.flatpak-info").c_str());
        const auto instance = info ? xdg::parseFlatpakInfo(*info) : std::nullopt;
        if (instance && instance->appId == appId) found.push_back(pid);
    }
    return found;
}

}  // namespace platform
