// SPDX-License-Identifier: MIT
#include "ewmh_window_rules.h"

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

bool isOnScreen(const TopLevelWindow& window) {
    return window.viewable && !window.hidden && window.onCurrentDesktop;
}

std::optional<PlatformValue> windowInfo(const TopLevelWindow& window) {
    if (!isOnScreen(window) || window.type == WindowType::desktop) return std::nullopt;
    PlatformValue::Dictionary info{
        {{std::string(kWindowLayerKey)}, {windowLayer(window)}},
        {{std::string("kCGWindowNumber")}, {std::int64_t(window.id)}},
    };
    // An unset opacity is opaque; an integer 1 reads as 1.0, as on macOS.
    info.push_back(
        {{std::string(kWindowAlphaKey)},
         window.opacity ? PlatformValue{double(*window.opacity) / 0xFFFFFFFFu} : PlatformValue{std::int64_t(1)}});
    if (window.pid) info.push_back({{std::string(kWindowOwnerPidKey)}, {std::int64_t(*window.pid)}});
    return PlatformValue{std::move(info)};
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
