// SPDX-License-Identifier: MIT
#pragma once
// How GNOME Shell's windows, as our Shell extension describes them, answer
// the questions focusback asks: which are on screen and in which layer, what
// kind of application owns them, which window to activate, and whether the
// extension's bus name can be believed. Plain facts in, testable without a
// shell.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "running_applications.h"
#include "window_list.h"

namespace platform::gnome {

// One window of the extension's list, as mutter knows it.
struct ShellWindow {
    std::uint64_t id = 0;
    std::int32_t pid = 0;  // 0 when mutter does not know the owner
    std::string type;      // mutter's window type in lower case: "normal", "modal_dialog", ...
    bool skipTaskbar = false;
    bool minimized = false;
    bool onActiveWorkspace = true;
    std::uint32_t opacity = 255;  // the actor's, 0 to 255
};

// The layer numbers of the window server's levels, from the window type as on
// X11: 0 holds normal and dialog windows, modal ones included.
std::int64_t windowLayer(const ShellWindow& window);
bool isOnScreen(const ShellWindow& window);

// On-screen windows other than the desktop, front to back, each a dictionary
// of layer, alpha, owner pid (when known) and window number, with its id.
std::vector<ListedWindow> onScreenWindows(const std::vector<ShellWindow>& frontToBack);

// Regular while the process owns a normal or dialog window shown in the task
// bar, accessory while it owns other windows, prohibited otherwise.
ActivationPolicy activationPolicyOf(std::int32_t pid, const std::vector<ShellWindow>& windows);

// The window to activate for the process: the named one when it is the
// process's and on screen, else its front-most on-screen window, an ordinary
// one first.
std::optional<std::uint64_t> activationTarget(std::int32_t pid, std::optional<WindowNumber> named,
                                              const std::vector<ShellWindow>& frontToBack);

// The extension's answers are the compositor's only when the process that
// owns its bus name is the one serving the Wayland socket.
bool ownerIsCompositor(std::optional<std::int32_t> nameOwnerPid, std::optional<std::int32_t> compositorPid);

}  // namespace platform::gnome
