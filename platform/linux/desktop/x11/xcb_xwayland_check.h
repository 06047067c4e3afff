// SPDX-License-Identifier: MIT
#pragma once
#include <xcb/randr.h>
#include <xcb/xcbext.h>

#include <optional>
#include <vector>

#include "xcb_link.h"

namespace platform {

// XWayland's own extension (XWayland 23.1 and later); ask it at open.
extern xcb_extension_t xwaylandExtension;

// Whether an X server is XWayland, which shows only the X clients of a
// Wayland session. Any one of these facts says so: the server has the
// XWAYLAND extension (XWayland 23.1 on); its RandR outputs are named
// "XWAYLAND…", as releases before 24.1 name them (later ones take the
// compositor's names); the process that serves the connection (the kernel's
// socket table) runs Xwayland. The first and last hold whatever a release
// calls its outputs; they are asked in the order of their cost, the
// kernel's tables last, as they may take a walk of every process.
// Asked on a link opened with RandR and the XWAYLAND extension among its
// extensions, one question a step, so that the caller's own questions go in
// the same round trips.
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
    void finish(std::optional<bool> verdict);
    XcbLink& link_;
    Stage stage_ = Stage::start;
    std::optional<bool> verdict_;
    std::optional<xcb_randr_get_screen_resources_current_cookie_t> resources_;
    std::vector<xcb_randr_get_output_info_cookie_t> outputs_;
};

}  // namespace platform
