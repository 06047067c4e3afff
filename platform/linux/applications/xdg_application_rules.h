// SPDX-License-Identifier: MIT
#pragma once
// Which installed application a process is, as the desktop's own records
// say: its Flatpak sandbox, its Snap, the systemd unit its launcher started
// it in, the app id the sound server reported, else the one entry that runs
// its executable. A wrong name is worse than none, so every rule either
// names one entry or nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xdg_desktop_entry.h"

namespace platform::xdg {

// An app id the sound server reported for a process: the client's own word,
// unless the server vouches for it (a sandbox portal's, under PipeWire).
struct ServerAppId {
    std::string id;
    bool vouched = false;
};

// The installed desktop entries, by desktop file id (without ".desktop").
class DesktopEntries {
public:
    virtual ~DesktopEntries() = default;
    // Null when no entry of an application has that id.
    virtual const DesktopEntry* entry(const std::string& id) = 0;
    // The id of the one application entry whose Exec program or TryExec
    // resolves to `program`; none when no entry or several do.
    virtual std::optional<std::string> soleEntryRunning(const std::string& program) = 0;
    // Whether the application entry `id` runs `program`: its Exec program or
    // TryExec resolves to it, or is a wrapper script that the system
    // installed which starts it.
    virtual bool entryRuns(const std::string& id, const std::string& program) = 0;
};

// One process's records, each read only when a rule asks for it.
class ProcessRecords {
public:
    virtual ~ProcessRecords() = default;
    virtual std::optional<std::string> flatpakInfo() = 0;  // /.flatpak-info in its root
    virtual std::optional<std::string> cgroups() = 0;      // /proc/PID/cgroup
    virtual std::optional<std::string> environment() = 0;  // /proc/PID/environ
    // The program it runs (/proc/PID/exe), without the kernel's mark on a replaced one.
    virtual std::optional<std::string> executable() = 0;
    virtual std::optional<ServerAppId> serverAppId() = 0;  // what the sound server reported
    virtual bool isFolder(const std::string& path) = 0;
    virtual bool isFile(const std::string& path) = 0;
};

struct Application {
    std::string desktopId;
    std::optional<std::string> name;
    std::optional<std::string> folder;  // the app's own installed folder or file
};

std::optional<Application> identifyApplication(ProcessRecords& process, DesktopEntries& entries);

// The rules' readings of the records, exposed for their tests.

// A desktop file id we look up: [A-Za-z0-9._-] and "+", no empty or dot-led
// part, so that outside text never walks the file system.
bool isDesktopFileId(std::string_view id);

struct FlatpakInstance {
    std::string appId;                     // [Application] name
    std::optional<std::string> appFolder;  // …/app/ID/current/active of its installation
};
std::optional<FlatpakInstance> parseFlatpakInfo(std::string_view text);

struct SnapApp {
    std::string snap, app;
};
std::optional<SnapApp> snapOfCgroups(std::string_view cgroups);

// Candidate ids from the innermost app-*.scope or app-*.service unit of the
// cgroup path, best first.
std::vector<std::string> systemdUnitAppIds(std::string_view cgroups);
std::string systemdUnescape(std::string_view text);

// The value of NAME in a NUL-separated environment block.
std::optional<std::string> environmentValue(std::string_view environ, std::string_view name);

// The pids of /proc/PID/status's NSpid line, outermost first.
std::vector<std::int32_t> namespacePids(std::string_view status);

}  // namespace platform::xdg
