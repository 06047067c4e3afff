// SPDX-License-Identifier: MIT
#pragma once
// How an X11 desktop's top-level windows, as an EWMH window manager describes
// them, answer the questions focusback asks: which windows are on screen and
// in which layer, who owns them and what kind of application that is, and
// which window's owner is front-most. Plain facts in, so the rules are
// testable without a server.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "running_applications.h"
#include "window_list.h"

namespace platform::ewmh {

enum class WindowType {
    normal,
    dialog,
    desktop,
    dock,
    toolbar,
    menu,
    utility,
    splash,
    dropdownMenu,
    popupMenu,
    tooltip,
    notification,
    combo,
    dnd,
};

struct TopLevelWindow {
    std::uint32_t id = 0;
    std::optional<std::int32_t> pid;
    WindowType type = WindowType::normal;
    bool viewable = false;
    bool overrideRedirect = false;
    bool hidden = false;  // _NET_WM_STATE_HIDDEN: minimised or shaded away
    bool above = false;
    bool below = false;
    bool skipTaskbar = false;
    bool onCurrentDesktop = true;
    std::optional<std::uint32_t> opacity;  // _NET_WM_WINDOW_OPACITY, 0xFFFFFFFF is opaque
};

// The layer numbers of the window server's levels: 0 holds ordinary windows.
std::int64_t windowLayer(const TopLevelWindow& window);
// The layer of another desktop's window of `type`, kept above others when
// `above`; a window of no EWMH type is taken as a pop-up, never as ordinary.
std::int64_t layerOfType(std::optional<WindowType> type, bool above);
bool isOnScreen(const TopLevelWindow& window);

// An on-screen window other than the desktop as a dictionary of layer, alpha,
// owner pid (when known) and window number; nothing for any other window.
std::optional<PlatformValue> windowInfo(const TopLevelWindow& window);

// Regular while the process owns an ordinary window shown in the task bar,
// accessory while it owns other windows, prohibited otherwise.
ActivationPolicy activationPolicyOf(std::int32_t pid, const std::vector<TopLevelWindow>& windows);

// What a run knows of a window's owner.
struct OwnerFacts {
    std::optional<std::int32_t> fromServer;  // X Resource's pid of the window's client
    bool serverNamesPids = false;            // X Resource answered: it names every local client's pid
    std::optional<std::uint32_t> claimed;    // _NET_WM_PID, as the client wrote it
};

// The owner to believe: the pid the X server knows from the client's
// socket. Where the server names pids, a client it names none for (a TCP
// client, one in another pid namespace) has no owner, whatever it claims.
// Without X Resource a claim counts only when `holdsConnection(pid)`: the
// kernel says that process holds a connection to this X server.
template <typename HoldsConnection>
std::optional<std::int32_t> ownerPid(const OwnerFacts& facts, HoldsConnection holdsConnection) {
    if (facts.fromServer || facts.serverNamesPids) return facts.fromServer;
    if (!facts.claimed || *facts.claimed == 0 || *facts.claimed > 0x7FFFFFFFu) return std::nullopt;
    const auto pid = std::int32_t(*facts.claimed);
    if (!holdsConnection(pid)) return std::nullopt;
    return pid;
}

// sway's and the EWMH's lower-case names of the window types
// ("_NET_WM_WINDOW_TYPE_" left off); nothing for a name it does not know.
std::optional<WindowType> windowTypeNamed(std::string_view name);

// The X client that created a window: its id without the resource bits.
constexpr std::uint32_t clientOf(std::uint32_t window, std::uint32_t resourceIdMask) {
    return window & ~resourceIdMask;
}

// What one poll reads: the input focus, and the active window when a window
// manager runs.
struct FocusFacts {
    std::uint32_t focus = 0;  // 0 none, 1 pointer root
    std::uint32_t root = 0;
    std::optional<std::uint32_t> active;  // _NET_ACTIVE_WINDOW, with a window manager only
    std::uint32_t resourceIdMask = 0;
};

// The window whose owner is the front-most application: under a window
// manager the active window, only while the input focus is in it or in
// another window of its client (the keys go there); without one the window
// holding the input focus.
std::optional<std::uint32_t> frontWindow(const FocusFacts& facts);

// True when the window manager announces `target` as the active window but
// the input focus is elsewhere: a client (a launcher's pop-up) took it, or
// set it to none, without the window manager.
bool focusWithheldFrom(const FocusFacts& facts, std::uint32_t target);

// True while the input focus is already on a window of `target`'s client but
// the window manager has not yet announced `target` as the active window: it
// does so as soon as it sees the same focus change, so a poll soon after pays.
bool activeWindowPending(const FocusFacts& facts, std::uint32_t target);

}  // namespace platform::ewmh
