// SPDX-License-Identifier: MIT
#pragma once
// What every desktop's rules give the core the same way: a window's info
// dictionary, and a process's activation policy from the windows it owns.
#include <cstdint>
#include <optional>

#include "running_applications.h"
#include "window_list.h"

namespace platform {

// The info dictionary of one on-screen window: its layer, number, opacity
// (an integer 1 for opaque, as the window server gives it, or a fraction)
// and the owner's pid when there is one to believe.
PlatformValue windowInfo(std::int64_t layer, std::int64_t number, PlatformValue alpha,
                         std::optional<std::int32_t> ownerPid);

// Regular at the first window of `windows` that `owns` and `isRegular`
// accepts, accessory when the process owns only others, prohibited when it
// owns none.
template <typename Windows, typename Owns, typename IsRegular>
ActivationPolicy activationPolicyFrom(const Windows& windows, Owns owns, IsRegular isRegular) {
    bool ownsAny = false;
    for (const auto& window : windows) {
        if (!owns(window)) continue;
        if (isRegular(window)) return ActivationPolicy::regular;
        ownsAny = true;
    }
    return ownsAny ? ActivationPolicy::accessory : ActivationPolicy::prohibited;
}

}  // namespace platform
