// SPDX-License-Identifier: MIT
#pragma once
// What the environment says about the desktop focusback runs on, before any
// server is asked: where the Wayland compositor's socket is, and in which
// order to try the desktops' own interfaces. The servers themselves decide
// (by the pids behind their sockets); these rules only point at them.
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

// The Wayland socket a client of this session would connect to. `named` is
// true when WAYLAND_DISPLAY names it: then the session is a Wayland one even
// if nothing answers there. Without WAYLAND_DISPLAY, the default socket
// counts only when a compositor answers on it.
struct WaylandSocket {
    std::string path;
    bool named = false;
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

}  // namespace platform::desktop
