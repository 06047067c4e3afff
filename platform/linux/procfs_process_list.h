// SPDX-License-Identifier: MIT
#pragma once
// The processes of a system, from its /proc.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Calls `visit` with the pid of each process in ROOT/proc (ROOT "" for this
// system), until `deadline`. False when /proc cannot be listed whole, or the
// deadline passed first: then some were not visited.
bool forEachProcess(const std::string& root, const std::function<void(std::int32_t pid)>& visit,
                    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

}  // namespace platform
