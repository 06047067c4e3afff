// SPDX-License-Identifier: MIT
#pragma once
// The installed desktop entries of the XDG data folders, under a root folder
// ("" for this system). Nothing is read until a lookup asks: the folders are
// listed once, and each entry file is read at most once.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xdg_application_rules.h"

namespace platform::xdg {

struct XdgLayout {
    std::string root;                   // prefixed to every path below
    std::vector<std::string> dataDirs;  // XDG_DATA_HOME, then XDG_DATA_DIRS
    std::vector<std::string> searchPath;  // PATH
    std::vector<std::string> localeKeys;  // Name[…] suffixes, best first
};

// The layout that this environment describes, with the base-directory
// defaults where a variable is unset or empty.
using Environment = std::function<const char*(const char*)>;
XdgLayout xdgLayout(std::string root, const Environment& environment);

class DesktopEntryRegistry final : public DesktopEntries {
public:
    explicit DesktopEntryRegistry(XdgLayout layout) : layout_(std::move(layout)) {}
    const DesktopEntry* entry(const std::string& id) override;
    std::optional<std::string> soleEntryRunning(const std::string& program) override;

private:
    const std::map<std::string, std::string>& files();
    const DesktopEntry* read(const std::string& id, const std::string& file);
    bool resolvesTo(const std::string& word, const std::string& program);
    std::optional<std::string> resolved(const std::string& word);
    std::optional<std::string> canonical(const std::string& path) const;

    XdgLayout layout_;
    std::optional<std::map<std::string, std::string>> files_;  // desktop file id -> file
    std::map<std::string, std::optional<DesktopEntry>> entries_;
    std::map<std::string, std::optional<std::string>> resolved_;  // word -> canonical path
};

}  // namespace platform::xdg
