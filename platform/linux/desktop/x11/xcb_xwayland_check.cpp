// SPDX-License-Identifier: MIT
#include "xcb_xwayland_check.h"

#include <string_view>

namespace platform {

void XWaylandCheck::step() {
    switch (stage_) {
        case Stage::start:
            if (!link_.extension(&xcb_randr_id)) {
                // XWayland always has RandR.
                if (!link_.failed()) verdict_ = false;
                stage_ = Stage::done;
                return;
            }
            resources_ = xcb_randr_get_screen_resources_current(link_.connection(), link_.root());
            stage_ = Stage::resources;
            return;
        case Stage::resources: {
            stage_ = Stage::done;
            const auto resources = link_.await<xcb_randr_get_screen_resources_current_reply_t>(resources_);
            if (!resources) return;
            const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
            const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
            if (!insideReply(resources.get(), replySize(resources.get()), outputs,
                             std::size_t(count) * sizeof *outputs))
                return;
            for (int i = 0; i < count; ++i)
                outputs_.push_back(
                    xcb_randr_get_output_info(link_.connection(), outputs[i], resources->config_timestamp));
            stage_ = Stage::outputs;
            return;
        }
        case Stage::outputs: {
            stage_ = Stage::done;
            bool xwayland = false;
            for (const auto& cookie : outputs_) {
                const auto output = link_.await<xcb_randr_get_output_info_reply_t>(cookie);
                if (!output) return;
                const auto* text = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get()));
                const std::size_t length = std::size_t(xcb_randr_get_output_info_name_length(output.get()));
                if (!insideReply(output.get(), replySize(output.get()), text, length)) return;
                if (std::string_view(text, length).starts_with("XWAYLAND")) xwayland = true;
            }
            verdict_ = xwayland;
            return;
        }
        case Stage::done:
            return;
    }
}

std::optional<bool> XWaylandCheck::verdict() {
    while (stage_ != Stage::done) step();
    return verdict_;
}

}  // namespace platform
