#include "ewmh_window_rules.h"

#include <algorithm>

namespace platform::ewmh {
namespace {

// Layer numbers as the Quartz window levels have them.
constexpr std::int64_t kNormalLayer = 0;
constexpr std::int64_t kBelowLayer = -1;
constexpr std::int64_t kFloatingLayer = 3;
constexpr std::int64_t kModalPanelLayer = 8;
constexpr std::int64_t kUtilityLayer = 19;
constexpr std::int64_t kDockLayer = 20;
constexpr std::int64_t kStatusLayer = 25;
constexpr std::int64_t kPopUpMenuLayer = 101;
constexpr std::int64_t kOverlayLayer = 102;
constexpr std::int64_t kDraggingLayer = 500;
constexpr std::int64_t kDesktopLayer = -2147483623;

bool isOrdinaryType(WindowType type) {
    return type == WindowType::normal || type == WindowType::dialog;
}

bool isOrdinary(const TopLevelWindow& window) {
    return windowLayer(window) == kNormalLayer;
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

bool isOnScreen(const TopLevelWindow& window) {
    return window.viewable && !window.hidden && window.onCurrentDesktop;
}

PlatformValue windowInfoList(const std::vector<TopLevelWindow>& frontToBack) {
    PlatformValue::List list;
    for (const TopLevelWindow& window : frontToBack) {
        if (!isOnScreen(window) || window.type == WindowType::desktop) continue;
        PlatformValue::Dictionary info{
            {{std::string(kWindowLayerKey)}, {windowLayer(window)}},
            {{std::string("kCGWindowNumber")}, {std::int64_t(window.id)}},
        };
        // An unset opacity is opaque; an integer 1 reads as 1.0, as on macOS.
        info.push_back(
            {{std::string(kWindowAlphaKey)},
             window.opacity ? PlatformValue{double(*window.opacity) / 0xFFFFFFFFu} : PlatformValue{std::int64_t(1)}});
        if (window.pid) info.push_back({{std::string(kWindowOwnerPidKey)}, {std::int64_t(*window.pid)}});
        list.push_back({std::move(info)});
    }
    return {std::move(list)};
}

ActivationPolicy activationPolicyOf(std::int32_t pid, const std::vector<TopLevelWindow>& windows) {
    bool ownsAny = false;
    for (const TopLevelWindow& window : windows) {
        if (window.pid != pid || window.overrideRedirect) continue;
        if (isOrdinaryType(window.type) && !window.skipTaskbar) return ActivationPolicy::regular;
        ownsAny = true;
    }
    return ownsAny ? ActivationPolicy::accessory : ActivationPolicy::prohibited;
}

std::optional<std::uint32_t> activationTarget(std::int32_t pid, const std::vector<TopLevelWindow>& frontToBack) {
    std::optional<std::uint32_t> fallback;
    for (const TopLevelWindow& window : frontToBack) {
        if (window.pid != pid || !isOnScreen(window) || window.overrideRedirect) continue;
        if (isOrdinary(window) && !window.skipTaskbar) return window.id;
        if (!fallback) fallback = window.id;
    }
    return fallback;
}

}  // namespace platform::ewmh
