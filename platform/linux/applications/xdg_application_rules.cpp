// SPDX-License-Identifier: MIT
#include "xdg_application_rules.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "utf8_text.h"

namespace platform::xdg {
namespace {

// Calls `visit` with each part of `text` between separators, in order,
// without copying: a process's records are read for every recorder.
template <typename Visit>
void forEachPart(std::string_view text, char separator, Visit visit) {
    for (;;) {
        const auto at = text.find(separator);
        visit(text.substr(0, at));
        if (at == std::string_view::npos) return;
        text.remove_prefix(at + 1);
    }
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    forEachPart(text, separator, [&](std::string_view part) { parts.push_back(part); });
    return parts;
}

std::string_view withoutSuffix(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix) ? text.substr(0, text.size() - suffix.size()) : std::string_view();
}

// Calls `visit` with the path components of every cgroup line (v1 and v2),
// innermost last.
template <typename Visit>
void forEachCgroupComponent(std::string_view cgroups, Visit visit) {
    forEachPart(cgroups, '\n', [&](std::string_view line) {
        // hierarchy-ID:controllers:path
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) return;
        forEachPart(line.substr(second + 1), '/', [&](std::string_view part) {
            if (!part.empty()) visit(part);
        });
    });
}

// The body of the innermost unit named PREFIX….scope or PREFIX….service.
std::optional<std::string_view> innermostUnit(std::string_view cgroups, std::string_view prefix) {
    std::optional<std::string_view> found;
    forEachCgroupComponent(cgroups, [&](std::string_view component) {
        if (!component.starts_with(prefix)) return;
        std::string_view body = withoutSuffix(component, ".scope");
        if (body.empty()) body = withoutSuffix(component, ".service");
        if (body.size() > prefix.size()) found = body.substr(prefix.size());
    });
    return found;
}

bool isUuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> iniValue(std::string_view text, std::string_view group, std::string_view key) {
    bool inGroup = false;
    for (std::string_view line : split(text, '\n')) {
        if (line.starts_with('[')) {
            inGroup = line.size() == group.size() + 2 && line.ends_with(']') && line.substr(1, group.size()) == group;
        } else if (inGroup && line.starts_with(key) && line.substr(key.size()).starts_with('=')) {
            return std::string(line.substr(key.size() + 1));
        }
    }
    return std::nullopt;
}

// Whether the executable (a path as the kernel gives it, with no "." or "..")
// lies inside `folder`.
bool runsFrom(const std::optional<std::string>& executable, std::optional<std::string> folder) {
    if (!executable || !folder || !folder->starts_with('/')) return false;
    while (folder->size() > 1 && folder->back() == '/') folder->pop_back();
    return executable->starts_with(*folder + "/");
}

}  // namespace

bool isDesktopFileId(std::string_view id) {
    if (id.empty() || id.size() > 255) return false;
    char previous = '.';
    for (const char c : id) {
        const bool ordinary = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                              c == '-' || c == '+';
        if (!ordinary && c != '.') return false;
        if (c == '.' && previous == '.') return false;  // no empty or dot-led part
        previous = c;
    }
    return id.back() != '.';
}

std::optional<FlatpakInstance> parseFlatpakInfo(std::string_view text) {
    auto name = iniValue(text, "Application", "name");
    if (!name || !isDesktopFileId(*name)) return std::nullopt;
    FlatpakInstance instance{*name, std::nullopt};
    // app-path is INSTALLATION/app/ID/ARCH/BRANCH/COMMIT/files.
    if (const auto appPath = iniValue(text, "Instance", "app-path"); appPath && appPath->starts_with('/')) {
        const std::string marker = "/app/" + *name + "/";
        if (const auto at = appPath->rfind(marker); at != std::string::npos)
            instance.appFolder = appPath->substr(0, at + marker.size()) + "current/active";
    }
    return instance;
}

std::optional<SnapApp> snapOfCgroups(std::string_view cgroups) {
    const auto unit = innermostUnit(cgroups, "snap.");
    if (!unit) return std::nullopt;
    // NAME.APP-UUID, or NAME.APP.UUID in older releases; snap and app names
    // have no dots.
    const auto dot = unit->find('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    const std::string_view snap = unit->substr(0, dot);
    std::string_view app = unit->substr(dot + 1);
    app = app.substr(0, app.find('.'));
    if (app.size() > 37 && app[app.size() - 37] == '-' && isUuid(app.substr(app.size() - 36))) app.remove_suffix(37);
    if (app.empty() || app == "hook") return std::nullopt;
    return SnapApp{std::string(snap), std::string(app)};
}

std::string systemdUnescape(std::string_view text) {
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' && hexValue(text[i + 2]) >= 0 &&
            hexValue(text[i + 3]) >= 0) {
            plain += char(hexValue(text[i + 2]) * 16 + hexValue(text[i + 3]));
            i += 3;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

std::vector<std::string> systemdUnitAppIds(std::string_view cgroups) {
    const auto unit = innermostUnit(cgroups, "app-");
    if (!unit) return {};
    // app-[LAUNCHER-]ID[@…][-RANDOM]; dashes inside ID are escaped as \x2d.
    // A unit with an "@" instance has its random part there.
    const auto at = unit->find('@');
    const auto parts = split(unit->substr(0, at), '-');
    std::vector<std::pair<std::size_t, std::size_t>> forms{{1, 0}, {0, 0}};  // launcher, random
    if (at == std::string_view::npos) forms.insert(forms.begin(), {{1, 1}, {0, 1}});
    std::vector<std::string> ids;
    for (const auto& [launcher, random] : forms) {
        if (launcher + random >= parts.size()) continue;
        std::string joined;
        for (std::size_t i = launcher; i < parts.size() - random; ++i) {
            if (i > launcher) joined += '-';
            joined += parts[i];
        }
        std::string id = systemdUnescape(joined);
        if (isDesktopFileId(id) && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    }
    return ids;
}

std::optional<std::string> environmentValue(std::string_view environ, std::string_view name) {
    std::optional<std::string> found;
    forEachPart(environ, '\0', [&](std::string_view entry) {
        if (!found && entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            found = std::string(entry.substr(name.size() + 1));
    });
    return found;
}

std::vector<std::int32_t> namespacePids(std::string_view status) {
    for (std::string_view line : split(status, '\n')) {
        if (!line.starts_with("NSpid:")) continue;
        std::vector<std::int32_t> pids;
        for (std::string_view field : split(line.substr(6), '\t')) {
            while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
            if (field.empty()) continue;
            std::int32_t pid = 0;
            const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), pid);
            if (error != std::errc() || end != field.data() + field.size() || pid <= 0) return {};
            pids.push_back(pid);
        }
        return pids;
    }
    return {};
}

std::optional<Application> identifyApplication(ProcessRecords& process, DesktopEntries& entries) {
    // The app's folder is looked for only once its entry is found. It is a
    // path from records anyone may have written (a sandbox's, the
    // environment), checked as it is and reported as text.
    const auto installed = [&](const std::string& id, const auto& folderOf) -> std::optional<Application> {
        const DesktopEntry* entry = isDesktopFileId(id) ? entries.entry(id) : nullptr;
        if (!entry) return std::nullopt;
        std::optional<std::string> folder = folderOf();
        if (folder) folder = repairUtf8(*folder);
        return Application{id, entry->name, std::move(folder)};
    };
    const auto folderIfThere = [&](std::optional<std::string> folder) {
        return folder && process.isFolder(*folder) ? folder : std::nullopt;
    };

    // A sandbox or a snap says for certain which app it is: no other rule is asked.
    if (const auto info = process.flatpakInfo())
        if (const auto instance = parseFlatpakInfo(*info))
            return installed(instance->appId, [&] { return folderIfThere(instance->appFolder); });
    const auto cgroups = process.cgroups().value_or("");
    if (const auto snap = snapOfCgroups(cgroups))
        return installed(snap->snap + "_" + snap->app,
                         [&] { return folderIfThere("/snap/" + snap->snap + "/current"); });

    // An AppImage's process runs from the image that its runtime names, out
    // of the folder where the runtime mounted it. A program that only
    // inherited the variables (a shell's, started from inside the app) is
    // not the app.
    std::optional<std::optional<std::string>> appImageRead;
    const auto appImage = [&]() -> const std::optional<std::string>& {
        if (!appImageRead) {
            appImageRead.emplace();
            if (const auto environ = process.environment())
                if (auto file = environmentValue(*environ, "APPIMAGE");
                    file && file->starts_with('/') &&
                    runsFrom(process.executable(), environmentValue(*environ, "APPDIR")) && process.isFile(*file))
                    *appImageRead = std::move(file);
        }
        return *appImageRead;
    };

    for (const std::string& id : systemdUnitAppIds(cgroups))
        if (auto application = installed(id, appImage)) return application;
    // What the process runs: its executable, else (asked only then, since no
    // entry runs a file inside a mounted image) its AppImage.
    const auto firstProgram = [&](const auto& matches) -> bool {
        if (const auto executable = process.executable(); executable && matches(*executable)) return true;
        return appImage() && matches(*appImage());
    };
    // An app id that only the client states names any entry it likes: it
    // counts where that entry runs what the process runs.
    if (const auto appId = process.serverAppId()) {
        const auto runsIt = [&](const std::string& program) { return entries.entryRuns(appId->id, program); };
        if (appId->vouched || (isDesktopFileId(appId->id) && firstProgram(runsIt)))
            if (auto application = installed(appId->id, appImage)) return application;
    }

    std::optional<std::string> id;
    firstProgram([&](const std::string& program) { return bool(id = entries.soleEntryRunning(program)); });
    return id ? installed(*id, appImage) : std::nullopt;
}

}  // namespace platform::xdg
