// SPDX-License-Identifier: MIT
#pragma once
// The processes of a system, from its /proc.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Calls `visit` with the pid of each process in ROOT/proc (ROOT "" for this
// system). False when /proc cannot be listed whole: then some were not visited.
bool forEachProcess(const std::string& root, const std::function<void(std::int32_t pid)>& visit);

}  // namespace platform
