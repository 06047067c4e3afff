// SPDX-License-Identifier: MIT
#include "pulse_client_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "posix_folder_listing.h"
#include "posix_regular_file.h"
#include "posix_unique_fd.h"

namespace platform::pulse {

std::optional<std::uint64_t> SystemFileProbe::regularFileSize(const std::string& path) const {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return std::uint64_t(info.st_size);
}

ConfigFileText readConfigFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {errno == ENOENT ? ConfigFileText::State::missing : ConfigFileText::State::unreadable, {}};
    if (S_ISDIR(info.st_mode)) return {ConfigFileText::State::read, {}};
    auto text = S_ISREG(info.st_mode) ? readRegularFile(AT_FDCWD, path.c_str()) : std::nullopt;
    if (!text) return {ConfigFileText::State::unreadable, {}};
    return {ConfigFileText::State::read, std::move(*text)};
}

std::vector<std::string> configFolderFiles(const std::string& folder) {
    std::vector<std::string> names;
    const UniqueFd items(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!items) return names;
    listFolder(items.get(), [&](std::string_view name, unsigned char) {
        if (name.ends_with(".conf")) names.emplace_back(name);
    });
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform::pulse
