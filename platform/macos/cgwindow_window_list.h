// SPDX-License-Identifier: MIT
#pragma once
// The window list of the Quartz window server.
#include <memory>

#include "window_list.h"

namespace platform {

std::unique_ptr<WindowList> makeCGWindowList();

}  // namespace platform
