// SPDX-License-Identifier: MIT
#pragma once
// Which application owns the front-most ordinary window on screen.
#include <memory>
#include <optional>

#include "running_applications.h"
#include "window_snapshot.h"

namespace focusback {

// The owner of `window` when the window is in layer 0, not fully transparent,
// and owned by a regular application; else null.
std::unique_ptr<platform::RunningApplication> qualifyingOwner(const WindowInfo& window,
                                                              platform::RunningApplications& applications);

// The selection: the owner of the first qualifying window, and that window.
struct FrontmostOwner {
    std::unique_ptr<platform::RunningApplication> application;  // null when no window qualified
    std::optional<platform::WindowNumber> window;
};

// Reads the snapshot front to back only as far as the first qualifying
// window. A window that is not a dictionary with text keys ends the scan with
// no selection: the list does not convert as a whole.
FrontmostOwner frontmostOwner(platform::WindowCursor& windows, platform::RunningApplications& applications);

}  // namespace focusback
