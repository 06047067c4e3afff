// SPDX-License-Identifier: MIT
#include "pid_text.h"

namespace focusback {

// Strips at most one sign, then folds the digits into a 32-bit value with overflow-checked steps;
// the first bad character or overflow ends the parse with nothing.
std::optional<std::int32_t> parsePidText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') {
        text.remove_prefix(1);
        // Without this check a lone sign would skip the loop and read as 0.
        if (text.empty()) return std::nullopt;
    }
    std::int32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::int32_t digit = c - '0';
        // Negative texts are accumulated downwards, so the smallest value is reachable.
        if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
        // For "-2147483648" the value goes from -214748364 to -2147483640, and subtracting 8 just
        // fits; without the sign, adding 8 to 2147483640 overflows.
        if (negative ? __builtin_sub_overflow(value, digit, &value) : __builtin_add_overflow(value, digit, &value))
            return std::nullopt;
    }
    return value;
}

}  // namespace focusback
