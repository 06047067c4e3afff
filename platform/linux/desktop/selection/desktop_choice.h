// SPDX-License-Identifier: MIT
#pragma once
// What the session says about the desktop focusback runs on, before any
// server is asked: where the Wayland compositor's socket is, and which of the
// desktops' own interfaces to try. The kernel decides the rest: the pid
// behind the socket, and the executable that process runs, name the
// compositor; the variables only point at it.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform::desktop {

struct Environment {
    std::optional<std::string> waylandDisplay;    // WAYLAND_DISPLAY
    std::optional<std::string> runtimeDirectory;  // XDG_RUNTIME_DIR
    std::optional<std::string> display;           // DISPLAY
    std::optional<std::string> currentDesktop;    // XDG_CURRENT_DESKTOP
};

// The Wayland socket that WAYLAND_DISPLAY names (a relative name in
// XDG_RUNTIME_DIR); then the session is a Wayland one even if nothing
// answers there, and `path` is empty when it names nothing reachable.
// Without WAYLAND_DISPLAY there is none: a compositor on the default socket
// name may be a nested or virtual one that this session did not name.
struct WaylandSocket {
    std::string path;
};
std::optional<WaylandSocket> waylandSocket(const Environment& environment);

// True when DISPLAY names an X server to connect to.
bool hasXDisplay(const Environment& environment);

// A desktop interface and the XDG_CURRENT_DESKTOP names it serves.
struct Candidate {
    std::string_view name;
    std::span<const std::string_view> desktops;
};

// Indices into `candidates`: first those that XDG_CURRENT_DESKTOP names, in
// its order, then the rest in table order. Every candidate is tried; the
// variable only changes which comes first.
std::vector<std::size_t> tryOrder(std::span<const Candidate> candidates,
                                  const std::optional<std::string>& currentDesktop);

// The candidate (by name) whose compositor runs the executable at `path`:
// sway, kwin (kwin_wayland, or the wrapper that Plasma starts it through),
// gnome (gnome-shell). Nothing for another program.
std::optional<std::string_view> backendOfExecutable(std::string_view path);

// The candidates to try for a compositor that runs `executable`: the one it
// names alone, so that no other desktop's interface is asked (and a stalled
// one cannot use up the run's time); for an executable that names none, or
// one the kernel did not tell, every candidate in tryOrder's order.
std::vector<std::size_t> backendsToTry(std::span<const Candidate> candidates,
                                       const std::optional<std::string>& executable,
                                       const std::optional<std::string>& currentDesktop);

}  // namespace platform::desktop
