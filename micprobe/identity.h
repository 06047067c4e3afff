// SPDX-License-Identifier: MIT
#pragma once
// Who a capturing process is: its bundle id, display name and path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "input_process.h"
#include "process_path.h"
#include "running_applications.h"

namespace micprobe {

InputProcess describe(std::int32_t pid, const std::optional<std::string>& bundleId,
                      platform::RunningApplications& applications, platform::ProcessPath& paths);

// The executable's path as UTF-8, ill-formed bytes replaced by U+FFFD.
std::optional<std::string> executablePath(platform::ProcessPath& paths, std::int32_t pid);

// The text after the last "/", a trailing "/" not counting as a component.
std::string lastPathComponent(std::string_view path);

}  // namespace micprobe
