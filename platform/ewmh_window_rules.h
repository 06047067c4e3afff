#pragma once
// How an X11 desktop's top-level windows, as an EWMH window manager describes
// them, answer the questions focusback asks: which windows are on screen and
// in which layer, what kind of application owns them, and which window to
// activate. Plain facts in, so the rules are testable without a server.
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
bool isOnScreen(const TopLevelWindow& window);

// On-screen windows other than the desktop, front to back, each as a
// dictionary of layer, alpha, owner pid (when known) and window number.
PlatformValue windowInfoList(const std::vector<TopLevelWindow>& frontToBack);

// Regular while the process owns an ordinary window shown in the task bar,
// accessory while it owns other windows, prohibited otherwise.
ActivationPolicy activationPolicyOf(std::int32_t pid, const std::vector<TopLevelWindow>& windows);

// The process's front-most on-screen window, an ordinary one first.
std::optional<std::uint32_t> activationTarget(std::int32_t pid, const std::vector<TopLevelWindow>& frontToBack);

}  // namespace platform::ewmh
