// SPDX-License-Identifier: MIT
#pragma once
// For a library that aborts on data it cannot make sense of: while a scope
// lives, abort() ends the process with `fallback` on standard output and
// status 0. Open it only where nothing has been written to standard output
// yet, and only one at a time. A sanitizer's finding is never taken for the
// library's abort.
#include <string_view>

namespace platform {

class AbortFallbackScope {
public:
    // `fallback` must outlive the scope.
    explicit AbortFallbackScope(std::string_view fallback);
    ~AbortFallbackScope();
    AbortFallbackScope(const AbortFallbackScope&) = delete;
    AbortFallbackScope& operator=(const AbortFallbackScope&) = delete;
};

}  // namespace platform
