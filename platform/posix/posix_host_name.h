// SPDX-License-Identifier: MIT
#pragma once
// This machine's host name, as gethostname(2) gives it.
#include <optional>
#include <string>

namespace platform {

// Nothing when the system does not tell.
std::optional<std::string> hostName();

}  // namespace platform
