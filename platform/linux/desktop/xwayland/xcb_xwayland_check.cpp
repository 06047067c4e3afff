// SPDX-License-Identifier: MIT
#include "xcb_xwayland_check.h"

#include <xcb/randr.h>

#include <string_view>
#include <vector>

#include "xcb_link.h"

namespace platform {

std::optional<bool> isXWaylandServer(Deadline deadline) {
    const auto link = XcbLink::open(deadline);
    if (!link) return std::nullopt;
    xcb_connection_t* c = link->connection();

    // Replies come in order: once a later request is answered, asking for
    // the extension's data no longer waits on the server.
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    if (!link->await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(c))) return std::nullopt;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return false;  // XWayland always has RandR

    const auto resources = link->await<xcb_randr_get_screen_resources_current_reply_t>(
        xcb_randr_get_screen_resources_current(c, link->root()));
    if (!resources) return std::nullopt;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    if (!insideReply(resources.get(), replySize(resources.get()), outputs, std::size_t(count) * sizeof *outputs))
        return std::nullopt;
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp));

    bool xwayland = false;
    for (const auto& cookie : cookies) {
        const auto output = link->await<xcb_randr_get_output_info_reply_t>(cookie);
        if (!output) return std::nullopt;
        const auto* text = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get()));
        const std::size_t length = std::size_t(xcb_randr_get_output_info_name_length(output.get()));
        if (!insideReply(output.get(), replySize(output.get()), text, length)) return std::nullopt;
        const std::string_view name(text, length);
        if (name.starts_with("XWAYLAND")) xwayland = true;
    }
    return xwayland;
}

}  // namespace platform
