// SPDX-License-Identifier: MIT
#pragma once
// How KWin's windows, as our script reports them, answer focusback's
// questions: which are on screen and in which layer, who owns them, what
// kind of application that makes the owner, and which window to activate.
// JSON text in, plain facts out, so the rules are testable without KWin.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "running_applications.h"
#include "window_list.h"
#include "xwayland_window_pids.h"

namespace platform::kwin {

enum class WindowKind {
    normal,
    dialog,
    desktop,
    dock,
    toolbar,
    menu,
    utility,
    splash,
    notification,
    criticalNotification,
    onScreenDisplay,
    popup,
    tooltip,
    other,
};

struct Window {
    std::string id;                   // KWin's internal id
    std::optional<std::int32_t> pid;  // as KWin reports it
    std::uint32_t x11Window = 0;      // the X window id of an XWayland window, 0 for a Wayland one
    WindowKind kind = WindowKind::other;
    bool onScreen = false;  // not minimised, on the current desktop and activity
    bool keepAbove = false;
    bool skipTaskbar = false;
    double opacity = 1.0;
};

struct Snapshot {
    std::vector<Window> frontToBack;
};

// The snapshot script's report; nothing when it is not one.
std::optional<Snapshot> parseSnapshot(std::string_view json);

// The pid to believe for a window (KWin's own for a Wayland window, the X
// server's for an XWayland one), and the X windows to ask the X server about.
using platform::trustedPid;
std::vector<std::uint32_t> x11Windows(const Snapshot& snapshot);

// The on-screen windows front to back, each numbered by its place in the
// snapshot (from 1), with layer, alpha and the trusted pid when there is one.
// The list ends before the first XWayland window whose owner the
// compositor's own X server did not name (`xPids`): what lies behind a
// window of an unknown owner is no answer.
std::vector<ListedWindow> onScreenWindows(const Snapshot& snapshot, const XClientPids& xPids);

std::int64_t windowLayer(const Window& window);

// Regular while the process owns a normal window that is not skip-taskbar,
// accessory while it owns other windows, prohibited otherwise.
ActivationPolicy activationPolicyOf(std::int32_t pid, const Snapshot& snapshot, const XClientPids& xPids);

// The window to activate for the process: `named` when it is one of its
// windows, else its front-most on-screen window, an ordinary one first.
const Window* activationTarget(std::int32_t pid, std::optional<WindowNumber> named, const Snapshot& snapshot,
                               const XClientPids& xPids);

// The activation script's report of the now active window.
std::optional<Window> parseActiveWindow(std::string_view json);

}  // namespace platform::kwin
