// SPDX-License-Identifier: MIT
#include "ewmh_window_rules.h"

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

std::optional<std::int32_t> ownerPid(std::optional<std::int32_t> fromServer, std::optional<std::uint32_t> claimed) {
    if (fromServer) return fromServer;
    if (claimed && *claimed > 0 && *claimed <= 0x7FFFFFFFu) return std::int32_t(*claimed);
    return std::nullopt;
}

namespace {
constexpr std::uint32_t kNoWindow = 0, kPointerRoot = 1;
}

std::optional<std::uint32_t> frontWindow(const FocusFacts& facts) {
    if (facts.active) return *facts.active == kNoWindow ? std::nullopt : facts.active;
    if (facts.focus == kNoWindow || facts.focus == kPointerRoot || facts.focus == facts.root) return std::nullopt;
    return facts.focus;
}

bool activeWindowPending(const FocusFacts& facts, std::uint32_t target) {
    return facts.active && *facts.active != target && facts.focus != kNoWindow && facts.focus != kPointerRoot &&
           clientOf(facts.focus, facts.resourceIdMask) == clientOf(target, facts.resourceIdMask);
}

}  // namespace platform::ewmh
