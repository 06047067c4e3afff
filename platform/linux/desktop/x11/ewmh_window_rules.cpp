// SPDX-License-Identifier: MIT
#include "ewmh_window_rules.h"

#include <utility>

#include "desktop_window_rules.h"
#include "window_layers.h"

namespace platform::ewmh {
namespace {

bool isOrdinaryType(WindowType type) {
    return type == WindowType::normal || type == WindowType::dialog;
}

}  // namespace

std::int64_t windowLayer(const TopLevelWindow& window) {
    switch (window.type) {
        case WindowType::normal:
        case WindowType::dialog:
            if (window.overrideRedirect) return kPopUpMenuLayer;
            if (window.above) return kFloatingLayer;
            if (window.below) return kBelowLayer;
            return kNormalLayer;
        case WindowType::desktop:
            return kDesktopLayer;
        case WindowType::dock:
            return kDockLayer;
        case WindowType::toolbar:
        case WindowType::menu:
            return kFloatingLayer;
        case WindowType::utility:
            return kUtilityLayer;
        case WindowType::splash:
            return kModalPanelLayer;
        case WindowType::notification:
            return kStatusLayer;
        case WindowType::dropdownMenu:
        case WindowType::popupMenu:
        case WindowType::combo:
            return kPopUpMenuLayer;
        case WindowType::tooltip:
            return kOverlayLayer;
        case WindowType::dnd:
            return kDraggingLayer;
    }
    return kNormalLayer;
}

std::int64_t layerOfType(std::optional<WindowType> type, bool above) {
    TopLevelWindow window;
    window.type = type.value_or(WindowType::normal);
    window.overrideRedirect = !type;
    window.above = above;
    return windowLayer(window);
}

bool isOnScreen(const TopLevelWindow& window) {
    return window.viewable && !window.hidden && window.onCurrentDesktop;
}

std::optional<PlatformValue> windowInfo(const TopLevelWindow& window) {
    if (!isOnScreen(window) || window.type == WindowType::desktop) return std::nullopt;
    // An unset opacity is opaque; an integer 1 reads as 1.0, as on macOS.
    PlatformValue alpha =
        window.opacity ? PlatformValue{double(*window.opacity) / 0xFFFFFFFFu} : PlatformValue{std::int64_t(1)};
    return platform::windowInfo(windowLayer(window), std::int64_t(window.id), std::move(alpha), window.pid);
}

ActivationPolicy activationPolicyOf(std::int32_t pid, const std::vector<TopLevelWindow>& windows) {
    return activationPolicyFrom(
        windows, [&](const TopLevelWindow& window) { return window.pid == pid && !window.overrideRedirect; },
        [](const TopLevelWindow& window) { return isOrdinaryType(window.type) && !window.skipTaskbar; });
}

std::optional<WindowType> windowTypeNamed(std::string_view name) {
    constexpr std::pair<std::string_view, WindowType> kNames[] = {
        {"normal", WindowType::normal},
        {"dialog", WindowType::dialog},
        {"desktop", WindowType::desktop},
        {"dock", WindowType::dock},
        {"toolbar", WindowType::toolbar},
        {"menu", WindowType::menu},
        {"utility", WindowType::utility},
        {"splash", WindowType::splash},
        {"dropdown_menu", WindowType::dropdownMenu},
        {"popup_menu", WindowType::popupMenu},
        {"tooltip", WindowType::tooltip},
        {"notification", WindowType::notification},
        {"combo", WindowType::combo},
        {"dnd", WindowType::dnd},
    };
    for (const auto& [known, type] : kNames)
        if (known == name) return type;
    return std::nullopt;
}

namespace {
constexpr std::uint32_t kNoWindow = 0, kPointerRoot = 1;

bool focusInClientOf(const FocusFacts& facts, std::uint32_t window) {
    return facts.focus != kNoWindow && facts.focus != kPointerRoot && facts.focus != facts.root &&
           clientOf(facts.focus, facts.resourceIdMask) == clientOf(window, facts.resourceIdMask);
}

}  // namespace

std::optional<std::uint32_t> frontWindow(const FocusFacts& facts) {
    if (facts.active) {
        if (*facts.active == kNoWindow || !focusInClientOf(facts, *facts.active)) return std::nullopt;
        return facts.active;
    }
    if (facts.focus == kNoWindow || facts.focus == kPointerRoot || facts.focus == facts.root) return std::nullopt;
    return facts.focus;
}

bool activeWindowPending(const FocusFacts& facts, std::uint32_t target) {
    return facts.active && *facts.active != target && focusInClientOf(facts, target);
}

bool focusWithheldFrom(const FocusFacts& facts, std::uint32_t target) {
    return facts.active == target && !focusInClientOf(facts, target);
}

}  // namespace platform::ewmh
