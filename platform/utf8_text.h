// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 checks and repair for bytes that come from outside (kernel paths,
// properties other programs set).
#include <string>
#include <string_view>

namespace platform {

bool isWellFormedUtf8(std::string_view bytes);

// Replaces each maximal ill-formed subsequence with U+FFFD; well-formed text
// passes unchanged.
std::string repairUtf8(std::string_view bytes);

}  // namespace platform
