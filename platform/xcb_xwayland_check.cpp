// SPDX-License-Identifier: MIT
#include "xcb_xwayland_check.h"

#include <poll.h>
#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};

// The reply to request `sequence`, waiting no longer than the deadline.
void* replyBefore(xcb_connection_t* c, unsigned sequence, Deadline deadline) {
    xcb_flush(c);
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(c, sequence, &reply, &error)) {
            std::free(error);
            return reply;
        }
        if (xcb_connection_has_error(c)) return nullptr;
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        if (poll(&descriptor, 1, millisecondsLeft(deadline)) <= 0) return nullptr;
    }
}

template <typename Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(void* reply) {
    return {static_cast<Reply*>(reply), &std::free};
}

}  // namespace

std::optional<bool> isXWaylandServer(Deadline deadline) {
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, Disconnect> c{xcb_connect(nullptr, &screenNumber)};
    if (!c || xcb_connection_has_error(c.get())) return std::nullopt;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return std::nullopt;

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c.get(), &xcb_randr_id);
    if (!randr || !randr->present) return false;  // XWayland always has RandR
    const auto resources = owned<xcb_randr_get_screen_resources_current_reply_t>(replyBefore(
        c.get(), xcb_randr_get_screen_resources_current(c.get(), screens.data->root).sequence, deadline));
    if (!resources) return std::nullopt;

    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<unsigned> sequences;
    for (int i = 0; i < count; ++i)
        sequences.push_back(
            xcb_randr_get_output_info(c.get(), outputs[i], resources->config_timestamp).sequence);
    bool xwayland = false;
    for (const unsigned sequence : sequences) {
        const auto output = owned<xcb_randr_get_output_info_reply_t>(replyBefore(c.get(), sequence, deadline));
        if (!output) return std::nullopt;
        const std::string_view name(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get())),
                                    std::size_t(xcb_randr_get_output_info_name_length(output.get())));
        if (name.starts_with("XWAYLAND")) xwayland = true;
    }
    return xwayland;
}

}  // namespace platform
