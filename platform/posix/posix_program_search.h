// SPDX-License-Identifier: MIT
#pragma once
// Programs found by name in the folders of PATH, as exec finds them: in the
// first folder that holds an executable regular file of that name. Made for
// many lookups a run, most of names that are in none of the early folders.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace platform {

// A program file by its identity (st_dev, st_ino), so that links to it count
// as the file.
struct ProgramIdentity {
    std::uint64_t device, inode;
    bool operator==(const ProgramIdentity&) const = default;
};

// The identity of a regular file with an execute bit, following links; `path`
// relative to the open folder `folder` (or AT_FDCWD).
std::optional<ProgramIdentity> executableFile(int folder, const char* path);

class ProgramSearch {
public:
    // `folders` absolute, under `root` ("" for this system); opened on the
    // first lookup.
    ProgramSearch(std::string root, std::vector<std::string> folders)
        : root_(std::move(root)), paths_(std::move(folders)) {}
    ~ProgramSearch();
    ProgramSearch(const ProgramSearch&) = delete;
    ProgramSearch& operator=(const ProgramSearch&) = delete;

    // `name` has no slash.
    std::optional<ProgramIdentity> find(const std::string& name);
    // The same search, for the path of the file found (without the root).
    std::optional<std::string> pathOf(const std::string& name);

private:
    enum class Listing { notYet, listed, failed };  // failed: asked name by name for good
    struct Folder {
        int fd;
        const std::string* path;
        std::size_t namesWorthListing;  // how many names are asked of it before it is listed
        std::size_t asked = 0;
        Listing listing = Listing::notYet;
        std::string names{};  // NUL-separated, what `index` points into
        std::unordered_set<std::string_view> index{};
    };
    void open();
    void list(Folder& folder);
    // The folder's path and the file's identity.
    std::optional<std::pair<const std::string*, ProgramIdentity>> search(const std::string& name);

    std::string root_;
    std::vector<std::string> paths_;
    std::optional<std::vector<Folder>> folders_;
};

}  // namespace platform
