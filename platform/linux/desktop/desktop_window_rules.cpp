// SPDX-License-Identifier: MIT
#include "desktop_window_rules.h"

#include <string>
#include <utility>

namespace platform {

PlatformValue windowInfo(std::int64_t layer, std::int64_t number, PlatformValue alpha,
                         std::optional<std::int32_t> ownerPid) {
    PlatformValue::Dictionary info{
        {{std::string(kWindowLayerKey)}, {layer}},
        {{std::string(kWindowNumberKey)}, {number}},
        {{std::string(kWindowAlphaKey)}, std::move(alpha)},
    };
    if (ownerPid) info.push_back({{std::string(kWindowOwnerPidKey)}, {std::int64_t(*ownerPid)}});
    return PlatformValue{std::move(info)};
}

}  // namespace platform
