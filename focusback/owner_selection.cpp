// SPDX-License-Identifier: MIT
#include "owner_selection.h"

namespace focusback {
namespace {

// Walks the windows in cursor order and stops at the first whose layer, alpha and owner all
// qualify. The tests read their entries through the exact number conversions, so a missing or
// unreadable entry disqualifies a window just as a wrong value does. A disqualified window only
// moves the scan on to the next one.
std::optional<platform::PlatformValue> valueOf(const WindowInfo& window, const char* key) {
    const auto found = window.find(key);
    if (found == window.end()) return std::nullopt;
    return found->second;
}

}  // namespace

std::unique_ptr<platform::RunningApplication> qualifyingOwner(const WindowInfo& window,
                                                              platform::RunningApplications& applications) {
    const auto layer = valueOf(window, platform::kWindowLayerKey);
    // An empty optional compares unequal to 0, so a layer with no exact integer reading is
    // rejected here too.
    if (!layer || exactInt64(*layer) != 0) return nullptr;

    const auto alphaValue = valueOf(window, platform::kWindowAlphaKey);
    const auto alpha = alphaValue ? exactDouble(*alphaValue) : std::nullopt;
    if (!alpha || !(*alpha > 0.0)) return nullptr;  // NaN fails too

    const auto pidValue = valueOf(window, platform::kWindowOwnerPidKey);
    const auto pid = pidValue ? exactInt32(*pidValue) : std::nullopt;
    if (!pid) return nullptr;

    auto owner = applications.runningApplicationWithProcessIdentifier(*pid);
    if (!owner || owner->activationPolicy() != std::int64_t(platform::ActivationPolicy::regular)) return nullptr;
    return owner;
}

FrontmostOwner frontmostOwner(platform::WindowCursor& windows, platform::RunningApplications& applications) {
    while (const auto window = windows.next()) {
        const auto info = windowInfo(window->info);
        if (!info) return {};
        // The window number travels with its owner because the later activation request takes
        // both.
        if (auto owner = qualifyingOwner(*info, applications)) return {std::move(owner), window->number};
    }
    return {};
}

}  // namespace focusback
