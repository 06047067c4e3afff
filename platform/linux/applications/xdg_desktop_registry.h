// SPDX-License-Identifier: MIT
#pragma once
// The installed desktop entries of the XDG data folders, under a root folder
// ("" for this system). Nothing is read until a lookup asks: a lookup by id
// opens only the files that the id can name; the first lookup by executable
// lists the folders and reads the programs of every entry, once for all the
// lookups of the run.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "posix_program_search.h"
#include "xdg_application_rules.h"

namespace platform::xdg {

struct XdgLayout {
    std::string root;                     // prefixed to every path below
    std::vector<std::string> dataDirs;    // XDG_DATA_HOME, then XDG_DATA_DIRS
    std::vector<std::string> searchPath;  // PATH
    std::vector<std::string> localeKeys;  // Name[…] suffixes, best first
};

// The layout that this environment describes, with the base-directory
// defaults where a variable is unset or empty.
using Environment = std::function<const char*(const char*)>;
XdgLayout xdgLayout(std::string root, const Environment& environment);

class DesktopEntryRegistry final : public DesktopEntries {
public:
    explicit DesktopEntryRegistry(XdgLayout layout)
        : layout_(std::move(layout)), programSearch_(layout_.root, layout_.searchPath) {}
    ~DesktopEntryRegistry() override;
    DesktopEntryRegistry(const DesktopEntryRegistry&) = delete;
    DesktopEntryRegistry& operator=(const DesktopEntryRegistry&) = delete;

    const DesktopEntry* entry(const std::string& id) override;
    std::optional<std::string> soleEntryRunning(const std::string& program) override;
    bool entryRuns(const std::string& id, const std::string& program) override;

    // One small step of what the first lookup by executable needs (the
    // folders' listing, then one entry's programs), for time that is spent
    // waiting anyway; false once nothing is left.
    bool prepareLookupByExecutable();

private:
    struct EntryFile {
        int folder;                  // an open applications folder
        std::string path;            // the file, relative to it
        bool listedRegular = false;  // the listing showed a regular file, not a link
    };
    // An application entry by the files its Exec and TryExec run.
    struct Launcher {
        const std::string* id;  // its key in the listing
        std::optional<ProgramIdentity> exec, tryExec;
    };

    const std::vector<int>& applicationFolders();
    std::optional<EntryFile> locate(const std::string& id);
    const std::unordered_map<std::string, EntryFile>& listing();
    void list(int folder, const std::string& relative, const std::string& idPrefix, int depth);
    const DesktopEntry* read(const std::string& id, const EntryFile& file);
    const std::vector<Launcher>& launchers();
    const std::optional<ProgramIdentity>& resolved(const std::string& word);
    bool wrapperStarts(const std::string& word, const std::string& program);

    XdgLayout layout_;
    std::optional<std::vector<int>> applicationFolders_;  // each data folder's applications/, or -1
    ProgramSearch programSearch_;
    std::optional<std::unordered_map<std::string, EntryFile>> listing_;     // desktop file id -> file
    std::unordered_map<std::string, std::optional<DesktopEntry>> entries_;  // by id, read or not found
    std::optional<std::vector<Launcher>> launchers_;  // complete once nextEntry_ is at the listing's end
    std::unordered_map<std::string, EntryFile>::const_iterator nextEntry_;
    bool launchersComplete_ = false;
    std::string entryText_;                                                     // one buffer for every entry's file
    std::unordered_map<std::string, std::optional<ProgramIdentity>> resolved_;  // Exec word -> the file it runs
    std::unordered_map<std::string, std::optional<std::string>> running_;       // program -> its one entry's id
};

}  // namespace platform::xdg
