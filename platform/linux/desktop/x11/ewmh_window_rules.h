// SPDX-License-Identifier: MIT
#pragma once
// How an X11 desktop's top-level windows, as an EWMH window manager describes
// them, answer the questions focusback asks: which windows are on screen and
// in which layer, who owns them and what kind of application that is, and
// which window's owner is front-most. Plain facts in, so the rules are
// testable without a server.
#include <cstdint>
#include <optional>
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

// The pid the X server knows from the client's socket, else the one the
// client states in _NET_WM_PID when it is a possible pid.
std::optional<std::int32_t> ownerPid(std::optional<std::int32_t> fromServer, std::optional<std::uint32_t> claimed);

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

// The window whose owner is the front-most application: the active window
// under a window manager, the one holding the input focus without one.
std::optional<std::uint32_t> frontWindow(const FocusFacts& facts);

// True while the input focus is already on a window of `target`'s client but
// the window manager has not yet announced `target` as the active window: it
// does so as soon as it sees the same focus change, so a poll soon after pays.
bool activeWindowPending(const FocusFacts& facts, std::uint32_t target);

}  // namespace platform::ewmh
