// SPDX-License-Identifier: MIT
#pragma once
#include <xcb/randr.h>

#include <optional>
#include <vector>

#include "xcb_link.h"

namespace platform {

// Whether an X server is XWayland, which shows only the X clients of a
// Wayland session: its RandR outputs are named "XWAYLAND…". Asked on a link
// opened with RandR among its extensions, one question a step, so that the
// caller's own questions go in the same round trips.
class XWaylandCheck {
public:
    explicit XWaylandCheck(XcbLink& link) : link_(link) {}
    // Reads the last question's answer and sends the next one.
    void step();
    // The answer, after the steps left; nothing when the server could not be
    // asked in time.
    std::optional<bool> verdict();

private:
    enum class Stage { start, resources, outputs, done };
    XcbLink& link_;
    Stage stage_ = Stage::start;
    std::optional<bool> verdict_;
    xcb_randr_get_screen_resources_current_cookie_t resources_{};
    std::vector<xcb_randr_get_output_info_cookie_t> outputs_;
};

}  // namespace platform
