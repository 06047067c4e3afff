// SPDX-License-Identifier: MIT
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace focusback {

// An optional "+" or "-" and then ASCII decimal digits only, within the signed
// 32-bit range. No trimming; leading zeros are fine.
std::optional<std::int32_t> parsePidText(std::string_view text);

}  // namespace focusback
