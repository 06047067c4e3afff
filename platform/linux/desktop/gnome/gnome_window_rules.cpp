// SPDX-License-Identifier: MIT
#include "gnome_window_rules.h"

#include <string_view>

#include "desktop_window_rules.h"
#include "ewmh_window_rules.h"

namespace platform::gnome {
namespace {

// mutter's window types, by the names the extension gives them, as the EWMH
// types they are made from: the EWMH names, and mutter's own for two of
// them. "override_other" is an X11 pop-up without a type.
std::optional<ewmh::WindowType> ewmhType(std::string_view type) {
    if (type == "modal_dialog") return ewmh::WindowType::dialog;
    if (type == "splashscreen") return ewmh::WindowType::splash;
    return ewmh::windowTypeNamed(type);
}

bool isOrdinary(const ShellWindow& window) {
    return windowLayer(window) == 0;
}

}  // namespace

std::int64_t windowLayer(const ShellWindow& window) {
    return ewmh::layerOfType(ewmhType(window.type), false);
}

bool isOnScreen(const ShellWindow& window) {
    return !window.minimized && window.onActiveWorkspace;
}

std::vector<ListedWindow> onScreenWindows(const std::vector<ShellWindow>& frontToBack) {
    std::vector<ListedWindow> list;
    for (const ShellWindow& window : frontToBack) {
        if (!isOnScreen(window) || window.type == "desktop") continue;
        const auto owner = window.pid > 0 ? std::optional(window.pid) : std::nullopt;
        list.push_back(
            {windowInfo(windowLayer(window), std::int64_t(window.id), {double(window.opacity) / 255.0}, owner),
             window.id});
    }
    return list;
}

ActivationPolicy activationPolicyOf(std::int32_t pid, const std::vector<ShellWindow>& windows) {
    return activationPolicyFrom(
        windows, [&](const ShellWindow& window) { return pid > 0 && window.pid == pid; },
        [](const ShellWindow& window) { return isOrdinary(window) && !window.skipTaskbar; });
}

std::optional<std::uint64_t> activationTarget(std::int32_t pid, std::optional<WindowNumber> named,
                                              const std::vector<ShellWindow>& frontToBack) {
    if (pid <= 0) return std::nullopt;
    if (named)
        for (const ShellWindow& window : frontToBack)
            if (window.id == *named && window.pid == pid && isOnScreen(window)) return window.id;
    std::optional<std::uint64_t> fallback;
    for (const ShellWindow& window : frontToBack) {
        if (window.pid != pid || !isOnScreen(window)) continue;
        if (isOrdinary(window) && !window.skipTaskbar) return window.id;
        if (!fallback) fallback = window.id;
    }
    return fallback;
}

bool ownerIsCompositor(std::optional<std::int32_t> nameOwnerPid, std::optional<std::int32_t> compositorPid) {
    return nameOwnerPid && compositorPid && *nameOwnerPid > 0 && *nameOwnerPid == *compositorPid;
}

}  // namespace platform::gnome
