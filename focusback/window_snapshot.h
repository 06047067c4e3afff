#pragma once
// The snapshot of on-screen windows, and the exact readings of its numbers.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "window_list.h"

namespace focusback {

using WindowInfo = std::map<std::string, platform::PlatformValue>;

// All or nothing: a list whose every element is a dictionary with text keys,
// or else the empty snapshot.
std::vector<WindowInfo> windowSnapshot(const std::optional<platform::PlatformValue>& list);

// A number read as the target type only when it converts without loss.
std::optional<std::int64_t> exactInt64(const platform::PlatformValue& value);
std::optional<std::int32_t> exactInt32(const platform::PlatformValue& value);
std::optional<double> exactDouble(const platform::PlatformValue& value);

}  // namespace focusback
