// SPDX-License-Identifier: MIT
// The one place that decides which desktop interface focusback talks to:
// the session it connects becomes the run's platform through the one
// adapter, which asks for it on the first query, so a run that ends at its
// command line asks no server anything.
//
// Under a Wayland compositor only the compositor's own interface sees every
// window, so it is used only when its server is the compositor itself (the
// pid behind the Wayland socket), and only the interface of the program that
// process runs is tried; otherwise nothing is activated. The X11
// backend is used only on a real X server, never on XWayland, which shows a
// Wayland session's X clients alone.
#include <array>
#include <chrono>
#include <cstdlib>

#include "desktop_choice.h"
#include "desktop_window_platform.h"
#include "gnome_window_platform.h"
#include "kwin_window_platform.h"
#include "no_desktop_session.h"
#include "procfs_process_cache.h"
#include "sway_window_platform.h"
#include "wayland_compositor.h"
#include "xcb_desktop.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// The Wayland desktops' own interfaces, tried in this order unless
// XDG_CURRENT_DESKTOP names one of them first.
constexpr std::string_view kSwayDesktops[] = {"sway"};
constexpr std::string_view kKwinDesktops[] = {"KDE"};
constexpr std::string_view kGnomeDesktops[] = {"GNOME"};
struct WaylandBackend {
    desktop::Candidate candidate;
    WaylandDesktopConnect connect;
};
const std::array kWaylandBackends = {
    WaylandBackend{{"sway", kSwayDesktops}, connectSwayDesktop},
    WaylandBackend{{"kwin", kKwinDesktops}, connectKwinDesktop},
    WaylandBackend{{"gnome", kGnomeDesktops}, connectGnomeDesktop},
};

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

desktop::Environment readEnvironment() {
    return {environmentValue("WAYLAND_DISPLAY"), environmentValue("XDG_RUNTIME_DIR"), environmentValue("DISPLAY"),
            environmentValue("XDG_CURRENT_DESKTOP")};
}

// The compositor behind the socket, as the kernel knows it.
std::optional<WaylandCompositor> compositorAt(const std::string& path, Deadline deadline) {
    if (path.empty()) return std::nullopt;
    const UniqueFd socket = connectUnixSocket(path, deadline);
    if (!socket) return std::nullopt;
    const auto pid = peerProcessId(socket.get());
    if (!pid) return std::nullopt;
    return WaylandCompositor{*pid, path};
}

std::unique_ptr<DesktopSession> chooseDesktopSession(Deadline deadline) {
    const desktop::Environment environment = readEnvironment();

    if (const auto socket = desktop::waylandSocket(environment)) {
        const auto compositor = compositorAt(socket->path, deadline);
        if (!compositor) return noDesktopSession();
        std::array<desktop::Candidate, kWaylandBackends.size()> candidates;
        for (std::size_t i = 0; i < candidates.size(); ++i) candidates[i] = kWaylandBackends[i].candidate;
        const auto executable = processExecutable("", compositor->pid);
        for (const std::size_t i : desktop::backendsToTry(candidates, executable, environment.currentDesktop))
            if (auto session = kWaylandBackends[i].connect(*compositor, deadline)) return session;
        return noDesktopSession();
    }

    if (desktop::hasXDisplay(environment))
        if (auto session = connectXcbDesktop(deadline)) return session;
    return noDesktopSession();
}

}  // namespace

WindowPlatform openWindowPlatform() {
    return desktopWindowPlatform(chooseDesktopSession);
}

}  // namespace platform
