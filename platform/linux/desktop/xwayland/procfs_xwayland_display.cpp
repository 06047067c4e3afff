// SPDX-License-Identifier: MIT
#include "procfs_xwayland_display.h"

#include <fcntl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "posix_folder_listing.h"
#include "posix_regular_file.h"
#include "posix_unique_fd.h"
#include "procfs_process_cache.h"
#include "procfs_process_list.h"
#include "procfs_socket_holder.h"

namespace platform {
namespace {

constexpr const char* kSocketFolder = "/tmp/.X11-unix";

std::vector<std::string_view> arguments(std::string_view commandLine) {
    std::vector<std::string_view> found;
    while (!commandLine.empty()) {
        const std::size_t end = std::min(commandLine.find('\0'), commandLine.size());
        found.push_back(commandLine.substr(0, end));
        commandLine.remove_prefix(std::min(end + 1, commandLine.size()));
    }
    return found;
}

// The names in the folder at `path`.
std::vector<std::string> namesIn(const std::string& path) {
    std::vector<std::string> names;
    const UniqueFd folder{open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (folder) listFolder(folder.get(), [&](std::string_view name, unsigned char) { names.emplace_back(name); });
    return names;
}

// A whole decimal number, 0 or more.
std::optional<int> number(std::string_view text) {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The children of `pid`, from each of its threads' list where the kernel
// keeps one, else from every process's parent.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    bool listed = false;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const std::string& task : namesIn(tasks)) {
        const auto text = readKnownFile(AT_FDCWD, (tasks + "/" + task + "/children").c_str());
        if (!text) continue;
        listed = true;
        std::string_view rest = *text;
        while (!rest.empty()) {
            const std::size_t space = std::min(rest.find(' '), rest.size());
            if (const auto child = number(rest.substr(0, space)); child > 0) children.push_back(*child);
            rest.remove_prefix(std::min(space + 1, rest.size()));
        }
    }
    if (listed) return children;
    forEachProcess("", [&](std::int32_t other) {
        if (parentOf(other) == pid) children.push_back(other);
    });
    return children;
}

}  // namespace

std::optional<int> xwaylandDisplayInCommandLine(std::string_view commandLine) {
    const auto args = arguments(commandLine);
    if (args.empty()) return std::nullopt;
    const std::string_view program = args[0].substr(args[0].rfind('/') + 1);
    if (program != "Xwayland") return std::nullopt;
    // The display is XWayland's only argument that starts with a colon.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!args[i].starts_with(':')) continue;
        return number(args[i].substr(1));
    }
    return std::nullopt;
}

std::optional<pid_t> parentOf(pid_t pid) {
    const auto text = readKnownFile(AT_FDCWD, ("/proc/" + std::to_string(pid) + "/stat").c_str());
    if (!text) return std::nullopt;
    // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
    const auto close = text->rfind(')');
    if (close == std::string::npos) return std::nullopt;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text->c_str() + close + 1, " %c %ld", &state, &parent) != 2 || parent <= 0) return std::nullopt;
    return pid_t(parent);
}

std::optional<std::string> compositorXwaylandDisplay(const std::vector<pid_t>& compositor) {
    for (const pid_t parent : compositor) {
        for (const pid_t child : childrenOf(parent)) {
            const auto commandLine = readKnownFile(AT_FDCWD, ("/proc/" + std::to_string(child) + "/cmdline").c_str());
            const auto display = commandLine ? xwaylandDisplayInCommandLine(*commandLine) : std::nullopt;
            // The command line is the process's own to write; the program it runs is the kernel's.
            const auto executable = display ? processExecutable("", child) : std::nullopt;
            if (!executable || !executable->ends_with("/Xwayland")) continue;
            const std::string socket = std::string(kSocketFolder) + "/X" + std::to_string(*display);
            if (holdsListeningSocket(child, socket) || holdsListeningSocket(parent, socket))
                return ":" + std::to_string(*display);
        }
    }
    // A compositor that starts XWayland detached from itself (wlroots forks
    // twice) still holds the sockets it made and handed to it.
    for (const std::string& name : namesIn(kSocketFolder)) {
        if (!name.starts_with('X') || !number(std::string_view(name).substr(1))) continue;
        const std::string socket = std::string(kSocketFolder) + "/" + name;
        for (const pid_t process : compositor)
            if (holdsListeningSocket(process, socket)) return ":" + name.substr(1);
    }
    return std::nullopt;
}

}  // namespace platform
