// SPDX-License-Identifier: MIT
#include "window_snapshot.h"

#include <cmath>
#include <limits>

namespace focusback {

using platform::PlatformValue;

// Turns loosely typed platform values into forms the window selection can test: a map keyed by
// text, and numbers of a fixed type. The number readings return nothing instead of rounding or
// truncating, and a value that holds neither an integer nor a double has no reading at all.
std::optional<WindowInfo> windowInfo(const PlatformValue& window) {
    const auto* dictionary = std::get_if<PlatformValue::Dictionary>(&window.value);
    if (!dictionary) return std::nullopt;
    WindowInfo info;
    for (const auto& [key, value] : *dictionary) {
        const auto* text = std::get_if<std::string>(&key.value);
        if (!text) return std::nullopt;
        // emplace keeps the entry already there, so the first of two equal keys wins.
        info.emplace(*text, value);
    }
    return info;
}

std::optional<std::int64_t> exactInt64(const PlatformValue& value) {
    if (const auto* integer = std::get_if<std::int64_t>(&value.value)) return *integer;
    if (const auto* real = std::get_if<double>(&value.value)) {
        // 2^63 itself is out of range; every double below it that is integral fits.
        constexpr double kLimit = 9223372036854775808.0;
        // The range is tested before the cast because converting an out-of-range double to an
        // integer is undefined. 3.0 reads as 3, while 2.5 gives nothing.
        if (std::isfinite(*real) && std::trunc(*real) == *real && *real >= -kLimit && *real < kLimit)
            return static_cast<std::int64_t>(*real);
    }
    return std::nullopt;
}

std::optional<std::int32_t> exactInt32(const PlatformValue& value) {
    const auto wide = exactInt64(value);
    if (!wide || *wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*wide);
}

std::optional<double> exactDouble(const PlatformValue& value) {
    // NaN and infinities pass through unchanged, so a caller has to compare in a way that handles
    // them.
    if (const auto* real = std::get_if<double>(&value.value)) return *real;
    if (const auto* integer = std::get_if<std::int64_t>(&value.value)) {
        // Above 2^53 not every integer has a double: 9007199254740993 becomes 9007199254740992,
        // fails the round trip and is refused.
        const double converted = static_cast<double>(*integer);
        // Round-trips only when exact; 2^63 (the rounding of INT64_MAX) does not.
        if (converted < 9223372036854775808.0 && static_cast<std::int64_t>(converted) == *integer) return converted;
    }
    return std::nullopt;
}

}  // namespace focusback
