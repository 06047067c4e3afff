// SPDX-License-Identifier: MIT
#include "xdg_desktop_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "posix_folder_listing.h"
#include "posix_regular_file.h"
#include "posix_unique_fd.h"

namespace platform::xdg {
namespace {

constexpr long kDeepestSubfolder = 4;
constexpr std::size_t kMostPathsOfAnId = 64;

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

}  // namespace

XdgLayout xdgLayout(std::string root, const Environment& environment) {
    const auto variable = [&](const char* name) -> std::string_view {
        const char* value = environment(name);
        return value ? value : "";
    };
    XdgLayout layout{std::move(root), {}, {}, {}};
    if (auto home = absoluteFolders(variable("XDG_DATA_HOME")); !home.empty())
        layout.dataDirs.push_back(home.front());
    else if (const std::string_view user = variable("HOME"); user.starts_with('/'))
        layout.dataDirs.push_back(std::string(user.substr(0, user.find_last_not_of('/') + 1)) + "/.local/share");
    auto system = absoluteFolders(variable("XDG_DATA_DIRS"));
    if (variable("XDG_DATA_DIRS").empty()) system = {"/usr/local/share", "/usr/share"};
    layout.dataDirs.insert(layout.dataDirs.end(), system.begin(), system.end());
    // Without PATH, the shell's and the C library's default.
    layout.searchPath = absoluteFolders(environment("PATH") ? variable("PATH") : "/bin:/usr/bin");
    layout.localeKeys =
        displayLocaleKeys(environment("LANGUAGE"),
                          messagesLocale(environment("LC_ALL"), environment("LC_MESSAGES"), environment("LANG")));
    return layout;
}

DesktopEntryRegistry::~DesktopEntryRegistry() {
    if (applicationFolders_)
        for (const int fd : *applicationFolders_)
            if (fd >= 0) close(fd);
}

// Opened once; a folder that is not there stays -1, so that places keep their order.
const std::vector<int>& DesktopEntryRegistry::applicationFolders() {
    if (!applicationFolders_) {
        applicationFolders_.emplace();
        for (const std::string& path : layout_.dataDirs)
            applicationFolders_->push_back(
                open((layout_.root + path + "/applications").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return *applicationFolders_;
}

// The file an id names: "a-b-c" is a-b-c.desktop, a/b-c.desktop, a-b/c.desktop
// or a/b/c.desktop, in the first data folder that has one.
std::optional<DesktopEntryRegistry::EntryFile> DesktopEntryRegistry::locate(const std::string& id) {
    if (listing_) {
        const auto found = listing_->find(id);
        return found == listing_->end() ? std::nullopt : std::optional<EntryFile>(found->second);
    }
    std::vector<std::string> paths{id};
    for (std::size_t i = 0; i < paths.size() && paths.size() < kMostPathsOfAnId; ++i) {
        const std::string path = paths[i];
        if (std::count(path.begin(), path.end(), '/') >= kDeepestSubfolder) continue;
        for (auto dash = path.find('-', path.rfind('/') + 1); dash != std::string::npos;
             dash = path.find('-', dash + 1)) {
            std::string deeper = path;
            deeper[dash] = '/';
            if (std::find(paths.begin(), paths.end(), deeper) == paths.end()) paths.push_back(std::move(deeper));
        }
    }
    for (const int folder : applicationFolders()) {
        if (folder < 0) continue;
        for (const std::string& path : paths) {
            struct stat info {};
            const std::string file = path + ".desktop";
            if (fstatat(folder, file.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode))
                return EntryFile{folder, file, false};
        }
    }
    return std::nullopt;
}

const std::unordered_map<std::string, DesktopEntryRegistry::EntryFile>& DesktopEntryRegistry::listing() {
    if (!listing_) {
        listing_.emplace();
        for (const int folder : applicationFolders())
            if (folder >= 0) list(folder, "", "", 0);
    }
    return *listing_;
}

// Entries of applications/ and its subfolders; "sub/name.desktop" has the id "sub-name".
void DesktopEntryRegistry::list(int folder, const std::string& relative, const std::string& idPrefix, int depth) {
    const UniqueFd items(openat(folder, relative.empty() ? "." : relative.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!items) return;
    listFolder(items.get(), [&](std::string_view name, unsigned char type) {
        if (name.starts_with('.')) return;
        const std::string item(name);
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (fstatat(items.get(), item.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        const bool isFolder = type == DT_DIR;
        if (!isFolder && !(name.size() > 8 && name.ends_with(".desktop"))) return;
        std::string path = relative.empty() ? item : relative + "/" + item;
        if (isFolder) {
            if (depth < kDeepestSubfolder) list(folder, path, idPrefix + item + "-", depth + 1);
        } else {
            // The first data folder that has an id decides it.
            std::string id = idPrefix;
            id += name.substr(0, name.size() - 8);
            listing_->try_emplace(std::move(id), EntryFile{folder, std::move(path), type == DT_REG});
        }
    });
}

namespace {

// Every entry is read for the lookup by executable: one that the listing
// showed as a regular file is not asked its kind again.
bool readEntryFile(int folder, const std::string& path, bool listedRegular, std::string& text) {
    return listedRegular ? readKnownFile(folder, path.c_str(), text) : readRegularFile(folder, path.c_str(), text);
}

}  // namespace

const DesktopEntry* DesktopEntryRegistry::read(const std::string& id, const EntryFile& file) {
    auto [slot, fresh] = entries_.try_emplace(id);
    if (std::string text; fresh && readEntryFile(file.folder, file.path, file.listedRegular, text))
        slot->second = parseDesktopEntry(text, layout_.localeKeys);
    return slot->second && slot->second->namesApplication() ? &*slot->second : nullptr;
}

const DesktopEntry* DesktopEntryRegistry::entry(const std::string& id) {
    if (const auto known = entries_.find(id); known != entries_.end())
        return known->second && known->second->namesApplication() ? &*known->second : nullptr;
    const auto file = locate(id);
    if (!file) {
        entries_.try_emplace(id);
        return nullptr;
    }
    return read(id, *file);
}

std::optional<std::string> DesktopEntryRegistry::soleEntryRunning(const std::string& program) {
    auto [slot, fresh] = running_.try_emplace(program);
    if (!fresh) return slot->second;  // recorders often share a program
    // Files are told apart by identity, so that links to the program, and
    // links to its folder (/bin to /usr/bin), count as the program.
    const auto target = executableFile(AT_FDCWD, (layout_.root + program).c_str());
    if (!target) return std::nullopt;
    const std::string* found = nullptr;
    for (const Launcher& launcher : launchers()) {
        if (launcher.exec != target && launcher.tryExec != target) continue;
        if (found) return std::nullopt;  // an office suite's parts, a browser's web apps
        found = launcher.id;
    }
    if (found) slot->second = *found;
    return slot->second;
}

bool DesktopEntryRegistry::entryRuns(const std::string& id, const std::string& program) {
    const DesktopEntry* found = entry(id);
    if (!found) return false;
    const auto target = executableFile(AT_FDCWD, (layout_.root + program).c_str());
    if (!target) return false;
    for (const auto& word : {found->exec, found->tryExec})
        if (word && (resolved(*word) == target || wrapperStarts(*word, program))) return true;
    return false;
}

namespace {

constexpr std::size_t kLargestWrapper = 64 * 1024;

bool isNameByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-' || c == '+';
}

// Whether `word` stands in `text` on its own: what is next to it on either
// side is no part of a file name.
bool namesWord(std::string_view text, std::string_view word, bool pathFollows) {
    for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool startsAlone = at == 0 || !isNameByte(text[at - 1]) || word.front() == '/';
        const bool endsAlone = end == text.size() || !isNameByte(text[end]) || (pathFollows && text[end] == '/');
        if (startsAlone && endsAlone) return true;
    }
    return false;
}

}  // namespace

// Distributions start some programs through a shell script of the same name
// that execs the real one from its own folder (Debian's chromium execs
// /usr/lib/chromium/chromium): such a script, installed with the program
// (the program's owner's, and no one else may change it), starts `program`
// when it names the program's file name and either names its folder or lies
// in it.
bool DesktopEntryRegistry::wrapperStarts(const std::string& word, const std::string& program) {
    const auto slash = program.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    const std::string_view folder = std::string_view(program).substr(0, slash);
    const std::string_view name = std::string_view(program).substr(slash + 1);
    std::optional<std::string> script = word.find('/') == std::string::npos ? programSearch_.pathOf(word)
                                        : word.starts_with('/')             ? std::optional(word)
                                                                            : std::nullopt;
    if (!script) return false;
    const std::string path = layout_.root + *script;
    struct stat info {
    }, programInfo{};
    if (stat(path.c_str(), &info) != 0 || stat((layout_.root + program).c_str(), &programInfo) != 0 ||
        info.st_uid != programInfo.st_uid || (info.st_mode & S_IWOTH) != 0)
        return false;
    const auto text = readRegularFile(AT_FDCWD, path.c_str(), kLargestWrapper);
    if (!text || !text->starts_with("#!")) return false;
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return false;
    const std::string scriptFolder = std::string(real).substr(0, std::string_view(real).rfind('/'));
    free(real);
    const bool besideIt = scriptFolder == layout_.root + std::string(folder);
    return namesWord(*text, name, false) && (besideIt || namesWord(*text, folder, true));
}

// Every application entry with the files that its programs resolve to. Only
// the type and the programs are read here: the Name is read for the entry
// that a lookup names, when the rules ask for it.
const std::vector<DesktopEntryRegistry::Launcher>& DesktopEntryRegistry::launchers() {
    while (prepareLookupByExecutable()) {
    }
    return *launchers_;
}

bool DesktopEntryRegistry::prepareLookupByExecutable() {
    if (launchersComplete_) return false;
    if (!launchers_) {
        launchers_.emplace();
        nextEntry_ = listing().begin();
        return true;
    }
    if (nextEntry_ == listing_->end()) {
        launchersComplete_ = true;
        entryText_ = std::string();
        return false;
    }
    const auto& [id, file] = *nextEntry_++;
    if (!readEntryFile(file.folder, file.path, file.listedRegular, entryText_)) return true;
    const DesktopEntry entry = parseDesktopEntryPrograms(entryText_);
    if (!entry.namesApplication()) return true;
    Launcher launcher{&id, entry.exec ? resolved(*entry.exec) : std::nullopt,
                      entry.tryExec ? resolved(*entry.tryExec) : std::nullopt};
    if (launcher.exec || launcher.tryExec) launchers_->push_back(launcher);
    return true;
}

// A word with a slash is a path; one without is looked up in PATH, as the
// launcher's exec does.
const std::optional<ProgramIdentity>& DesktopEntryRegistry::resolved(const std::string& word) {
    auto [slot, fresh] = resolved_.try_emplace(word);
    if (!fresh) return slot->second;
    if (word.find('/') == std::string::npos)
        slot->second = programSearch_.find(word);
    else if (word.starts_with('/'))
        slot->second = executableFile(AT_FDCWD, (layout_.root + word).c_str());
    return slot->second;
}

}  // namespace platform::xdg
