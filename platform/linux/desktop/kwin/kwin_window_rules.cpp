// SPDX-License-Identifier: MIT
#include "kwin_window_rules.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "desktop_window_rules.h"
#include "ewmh_window_rules.h"
#include "window_layers.h"

namespace platform::kwin {
namespace {

using nlohmann::json;

WindowKind kindNamed(const std::string& name) {
    static const std::map<std::string, WindowKind> kinds{
        {"normal", WindowKind::normal},
        {"dialog", WindowKind::dialog},
        {"desktop", WindowKind::desktop},
        {"dock", WindowKind::dock},
        {"toolbar", WindowKind::toolbar},
        {"menu", WindowKind::menu},
        {"utility", WindowKind::utility},
        {"splash", WindowKind::splash},
        {"notification", WindowKind::notification},
        {"criticalNotification", WindowKind::criticalNotification},
        {"onScreenDisplay", WindowKind::onScreenDisplay},
        {"popup", WindowKind::popup},
        {"tooltip", WindowKind::tooltip},
    };
    const auto it = kinds.find(name);
    return it == kinds.end() ? WindowKind::other : it->second;
}

template <typename T>
T field(const json& object, const char* key, T fallback) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if constexpr (std::is_same_v<T, bool>) {
        return it->is_boolean() ? it->get<bool>() : fallback;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return it->is_string() ? it->get<std::string>() : fallback;
    } else {
        return it->is_number() ? it->get<T>() : fallback;
    }
}

std::optional<Window> windowFrom(const json& object) {
    if (!object.is_object()) return std::nullopt;
    Window window;
    window.id = field<std::string>(object, "id", "");
    const auto pid = object.find("pid");
    if (pid != object.end() && pid->is_number_integer()) {
        const auto value = pid->get<std::int64_t>();
        if (value > 0 && value <= std::numeric_limits<std::int32_t>::max()) window.pid = std::int32_t(value);
    }
    const auto x11 = object.find("x11");
    if (x11 != object.end() && x11->is_number_unsigned() && x11->get<std::uint64_t>() <= 0xFFFFFFFFu)
        window.x11Window = std::uint32_t(x11->get<std::uint64_t>());
    window.kind = kindNamed(field<std::string>(object, "kind", ""));
    window.onScreen = field<bool>(object, "onScreen", false);
    window.keepAbove = field<bool>(object, "keepAbove", false);
    window.skipTaskbar = field<bool>(object, "skipTaskbar", false);
    window.opacity = field<double>(object, "opacity", 1.0);
    return window;
}

// KWin's kinds as the EWMH types they stand for; `other` stands for none.
std::optional<ewmh::WindowType> ewmhType(WindowKind kind) {
    using T = ewmh::WindowType;
    switch (kind) {
        case WindowKind::normal:
            return T::normal;
        case WindowKind::dialog:
            return T::dialog;
        case WindowKind::desktop:
            return T::desktop;
        case WindowKind::dock:
            return T::dock;
        case WindowKind::toolbar:
            return T::toolbar;
        case WindowKind::menu:
            return T::menu;
        case WindowKind::utility:
            return T::utility;
        case WindowKind::splash:
            return T::splash;
        case WindowKind::notification:
        case WindowKind::criticalNotification:
            return T::notification;
        case WindowKind::popup:
            return T::popupMenu;
        case WindowKind::onScreenDisplay:
        case WindowKind::tooltip:
            return T::tooltip;
        case WindowKind::other:
            break;
    }
    return std::nullopt;
}

bool isOrdinary(const Window& window) {
    return windowLayer(window) == kNormalLayer;
}

}  // namespace

std::optional<Snapshot> parseSnapshot(std::string_view text) {
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return std::nullopt;
    const auto windows = root.find("windows");
    if (windows == root.end() || !windows->is_array()) return std::nullopt;
    Snapshot snapshot;
    for (const json& object : *windows) {
        auto window = windowFrom(object);
        if (!window) return std::nullopt;  // all or nothing, like any window list
        snapshot.frontToBack.push_back(std::move(*window));
    }
    return snapshot;
}

std::optional<Window> parseActiveWindow(std::string_view text) {
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) return std::nullopt;
    return windowFrom(root);
}

std::vector<std::uint32_t> x11Windows(const Snapshot& snapshot) {
    return x11WindowsOf(snapshot.frontToBack);
}

std::int64_t windowLayer(const Window& window) {
    return ewmh::layerOfType(ewmhType(window.kind), window.keepAbove);
}

std::vector<ListedWindow> onScreenWindows(const Snapshot& snapshot, const XClientPids& xPids) {
    std::vector<ListedWindow> list;
    for (std::size_t i = 0; i < snapshot.frontToBack.size(); ++i) {
        const Window& window = snapshot.frontToBack[i];
        if (!window.onScreen || window.kind == WindowKind::desktop) continue;
        if (window.x11Window && !trustedPid(window, xPids)) break;
        list.push_back(
            {windowInfo(windowLayer(window), std::int64_t(i + 1), {window.opacity}, trustedPid(window, xPids)),
             WindowNumber(i + 1)});
    }
    return list;
}

ActivationPolicy activationPolicyOf(std::int32_t pid, const Snapshot& snapshot, const XClientPids& xPids) {
    return activationPolicyFrom(
        snapshot.frontToBack, [&](const Window& window) { return trustedPid(window, xPids) == pid; },
        [](const Window& window) { return window.kind == WindowKind::normal && !window.skipTaskbar; });
}

const Window* activationTarget(std::int32_t pid, std::optional<WindowNumber> named, const Snapshot& snapshot,
                               const XClientPids& xPids) {
    const auto& windows = snapshot.frontToBack;
    if (named && *named >= 1 && *named <= windows.size()) {
        const Window& window = windows[*named - 1];
        if (trustedPid(window, xPids) == pid) return &window;
    }
    const Window* fallback = nullptr;
    for (const Window& window : windows) {
        if (trustedPid(window, xPids) != pid || !window.onScreen) continue;
        if (isOrdinary(window) && !window.skipTaskbar) return &window;
        if (!fallback) fallback = &window;
    }
    return fallback;
}

}  // namespace platform::kwin
