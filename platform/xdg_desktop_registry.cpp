// SPDX-License-Identifier: MIT
#include "xdg_desktop_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace platform::xdg {
namespace {

constexpr std::size_t kLargestEntry = 1 << 20;
constexpr int kDeepestSubfolder = 4;

std::vector<std::string> absoluteFolders(std::string_view list) {
    std::vector<std::string> folders;
    while (!list.empty()) {
        const auto colon = list.find(':');
        std::string folder(list.substr(0, colon));
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // Relative entries are invalid in the XDG lists and unsafe in PATH.
        if (folder.starts_with('/')) folders.push_back(std::move(folder));
    }
    return folders;
}

std::optional<std::string> readSmallFile(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[16384];
    ssize_t got = 0;
    while ((got = read(fd, buffer, sizeof buffer)) > 0 && text.size() < kLargestEntry) text.append(buffer, std::size_t(got));
    close(fd);
    if (got < 0) return std::nullopt;
    return text;
}

// Entries of applications/ and its subfolders; "sub/name.desktop" has the id "sub-name".
void listEntries(const std::string& folder, const std::string& idPrefix, int depth,
                 std::map<std::string, std::string>& files) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* item = readdir(listing)) {
        const std::string_view name = item->d_name;
        if (name.starts_with('.')) continue;
        bool isFolder = item->d_type == DT_DIR;
        if (item->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = fstatat(dirfd(listing), item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder) {
            if (depth < kDeepestSubfolder)
                listEntries(folder + "/" + item->d_name, idPrefix + item->d_name + "-", depth + 1, files);
        } else if (name.size() > 8 && name.ends_with(".desktop")) {
            // The first data folder that has an id decides it.
            files.emplace(idPrefix + std::string(name.substr(0, name.size() - 8)), folder + "/" + item->d_name);
        }
    }
    closedir(listing);
}

}  // namespace

XdgLayout xdgLayout(std::string root, const Environment& environment) {
    const auto variable = [&](const char* name) -> std::string_view {
        const char* value = environment(name);
        return value ? value : "";
    };
    XdgLayout layout{std::move(root), {}, {}, {}};
    if (auto home = absoluteFolders(variable("XDG_DATA_HOME")); !home.empty())
        layout.dataDirs.push_back(home.front());
    else if (auto user = absoluteFolders(variable("HOME")); !user.empty())
        layout.dataDirs.push_back(user.front() + "/.local/share");
    auto system = absoluteFolders(variable("XDG_DATA_DIRS"));
    if (variable("XDG_DATA_DIRS").empty()) system = {"/usr/local/share", "/usr/share"};
    layout.dataDirs.insert(layout.dataDirs.end(), system.begin(), system.end());
    // Without PATH, the shell's and the C library's default.
    layout.searchPath = absoluteFolders(environment("PATH") ? variable("PATH") : "/bin:/usr/bin");
    layout.localeKeys =
        localeKeys(messagesLocale(environment("LC_ALL"), environment("LC_MESSAGES"), environment("LANG")));
    return layout;
}

const std::map<std::string, std::string>& DesktopEntryRegistry::files() {
    if (!files_) {
        files_.emplace();
        for (const std::string& folder : layout_.dataDirs)
            listEntries(layout_.root + folder + "/applications", "", 0, *files_);
    }
    return *files_;
}

const DesktopEntry* DesktopEntryRegistry::read(const std::string& id, const std::string& file) {
    auto [slot, fresh] = entries_.try_emplace(id);
    if (fresh)
        if (const auto text = readSmallFile(file)) slot->second = parseDesktopEntry(*text, layout_.localeKeys);
    return slot->second && slot->second->isApplication ? &*slot->second : nullptr;
}

const DesktopEntry* DesktopEntryRegistry::entry(const std::string& id) {
    const auto& all = files();
    const auto file = all.find(id);
    return file == all.end() ? nullptr : read(id, file->second);
}

std::optional<std::string> DesktopEntryRegistry::soleEntryRunning(const std::string& program) {
    std::optional<std::string> found;
    for (const auto& [id, file] : files()) {
        const DesktopEntry* entry = read(id, file);
        if (!entry) continue;
        const bool runs = (entry->exec && resolvesTo(*entry->exec, program)) ||
                          (entry->tryExec && resolvesTo(*entry->tryExec, program));
        if (!runs) continue;
        if (found) return std::nullopt;  // an office suite's parts, a browser's web apps
        found = id;
    }
    return found;
}

bool DesktopEntryRegistry::resolvesTo(const std::string& word, const std::string& program) {
    return resolved(word) == program;
}

std::optional<std::string> DesktopEntryRegistry::resolved(const std::string& word) {
    auto [slot, fresh] = resolved_.try_emplace(word);
    if (!fresh) return slot->second;
    if (word.find('/') != std::string::npos) {
        if (word.starts_with('/')) slot->second = canonical(word);
        return slot->second;
    }
    for (const std::string& folder : layout_.searchPath) {
        const std::string candidate = folder + "/" + word;
        struct stat info {};
        const std::string onDisk = layout_.root + candidate;
        if (stat(onDisk.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(onDisk.c_str(), X_OK) == 0) {
            slot->second = canonical(candidate);
            break;
        }
    }
    return slot->second;
}

std::optional<std::string> DesktopEntryRegistry::canonical(const std::string& path) const {
    char buffer[PATH_MAX];
    if (!realpath((layout_.root + path).c_str(), buffer)) return std::nullopt;
    std::string_view real = buffer;
    if (!layout_.root.empty()) {
        char rootBuffer[PATH_MAX];
        if (!realpath(layout_.root.c_str(), rootBuffer)) return std::nullopt;
        const std::string_view root = rootBuffer;
        if (!real.starts_with(root) || (real.size() > root.size() && real[root.size()] != '/')) return std::nullopt;
        real.remove_prefix(root.size());
    }
    return std::string(real);
}

}  // namespace platform::xdg
