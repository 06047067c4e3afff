// SPDX-License-Identifier: MIT
#include "xwayland_window_pids.h"

#include "xcb_client_pids.h"

namespace platform {

void XWaylandPids::askFor(const std::vector<std::uint32_t>& windows, Deadline deadline) {
    if (windows.empty()) return;
    if (auto pids = xwaylandClientPids(windows, compositor_, deadline)) known_.merge(*pids);
}

}  // namespace platform
