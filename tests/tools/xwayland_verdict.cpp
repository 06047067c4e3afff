// SPDX-License-Identifier: MIT
// What the X11 backend's XWayland check says of an X server, for the
// end-to-end tests to hold against the servers they start:
//   xwayland_verdict [DISPLAY]
// Prints "xwayland", "x11" or "unknown" (the server could not be asked in
// 5 s); DISPLAY's server when none is named.
#include <chrono>
#include <cstdio>

#include "xcb_link.h"
#include "xcb_xwayland_check.h"

int main(int argc, char** argv) {
    using namespace platform;
    const MonotonicClock::time_point limit = MonotonicClock::now() + std::chrono::seconds(5);
    const auto link = XcbLink::open(limit, {&xcb_randr_id, &xwaylandExtension}, {}, argc > 1 ? argv[1] : nullptr);
    std::optional<bool> verdict;
    if (link) {
        XWaylandCheck check(*link);
        verdict = check.verdict();
    }
    std::puts(!verdict ? "unknown" : *verdict ? "xwayland" : "x11");
    return verdict ? 0 : 1;
}
