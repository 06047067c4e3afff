// SPDX-License-Identifier: MIT
#pragma once
// One window of the snapshot as a dictionary, and the exact readings of its numbers.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "window_list.h"

namespace focusback {

using WindowInfo = std::map<std::string, platform::PlatformValue>;

// The window's dictionary keyed by text; nothing unless it is a dictionary
// whose every key is a text.
std::optional<WindowInfo> windowInfo(const platform::PlatformValue& window);

// A number read as the target type only when it converts without loss.
std::optional<std::int64_t> exactInt64(const platform::PlatformValue& value);
std::optional<std::int32_t> exactInt32(const platform::PlatformValue& value);
std::optional<double> exactDouble(const platform::PlatformValue& value);

}  // namespace focusback
