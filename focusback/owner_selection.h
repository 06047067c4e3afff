#pragma once
// Which application owns the front-most ordinary window on screen.
#include <memory>
#include <vector>

#include "running_applications.h"
#include "window_snapshot.h"

namespace focusback {

// The owner of `window` when the window is in layer 0, not fully transparent,
// and owned by a regular application; else null.
std::unique_ptr<platform::RunningApplication> qualifyingOwner(const WindowInfo& window,
                                                              platform::RunningApplications& applications);

// The owner of the first qualifying window, front to back; else null.
std::unique_ptr<platform::RunningApplication> frontmostOwner(const std::vector<WindowInfo>& windows,
                                                             platform::RunningApplications& applications);

}  // namespace focusback
