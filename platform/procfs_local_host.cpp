#include "procfs_local_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <string_view>

namespace platform {
namespace {

std::string procPath(std::int32_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + entry;
}

std::optional<std::string> firstLine(const char* path) {
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line) || line.empty()) return std::nullopt;
    return line;
}

}  // namespace

std::optional<std::string> procfsExecutable(std::int32_t pid) {
    char target[PATH_MAX];
    const ssize_t length = readlink(procPath(pid, "/exe").c_str(), target, sizeof target);
    if (length <= 0 || length == ssize_t(sizeof target)) return std::nullopt;
    return std::string(target, std::size_t(length));
}

std::int32_t ProcfsLocalHost::ownPid() const {
    return std::int32_t(getpid());
}

std::optional<std::string> ProcfsLocalHost::machineId() const {
    if (auto id = firstLine("/etc/machine-id")) return id;
    return firstLine("/var/lib/dbus/machine-id");
}

std::optional<std::string> ProcfsLocalHost::hostName() const {
    char name[HOST_NAME_MAX + 1] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::nullopt;
    return std::string(name);
}

bool ProcfsLocalHost::isLiveProcess(std::int32_t pid) const {
    struct stat info {};
    return pid > 0 && stat(procPath(pid, "").c_str(), &info) == 0;
}

std::optional<std::string> ProcfsLocalHost::executableName(std::int32_t pid) const {
    auto path = procfsExecutable(pid);
    if (!path) return std::nullopt;
    // An executable replaced by an upgrade still names the process's binary.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path->ends_with(kDeleted)) path->resize(path->size() - kDeleted.size());
    return path->substr(path->rfind('/') + 1);
}

}  // namespace platform
