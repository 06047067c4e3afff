// SPDX-License-Identifier: MIT
#include "xcb_xwayland_check.h"

#include <string_view>

#include "procfs_x_server_process.h"

namespace platform {

xcb_extension_t xwaylandExtension = {"XWAYLAND", 0};

void XWaylandCheck::finish(std::optional<bool> verdict) {
    verdict_ = verdict;
    stage_ = Stage::done;
    // Questions still out are answered into nothing.
    if (resources_) xcb_discard_reply(link_.connection(), resources_->sequence);
    resources_.reset();
    for (const auto& cookie : outputs_) xcb_discard_reply(link_.connection(), cookie.sequence);
    outputs_.clear();
}

void XWaylandCheck::step() {
    switch (stage_) {
        case Stage::start: {
            if (link_.extension(&xwaylandExtension)) return finish(true);
            const bool randr = link_.extension(&xcb_randr_id) != nullptr;
            if (link_.failed()) return finish(std::nullopt);
            // XWayland always has RandR.
            if (!randr) return finish(false);
            resources_ = xcb_randr_get_screen_resources_current(link_.connection(), link_.root());
            stage_ = Stage::resources;
            return;
        }
        case Stage::resources: {
            const auto resources = link_.await<xcb_randr_get_screen_resources_current_reply_t>(*resources_);
            resources_.reset();
            if (!resources) return finish(std::nullopt);
            const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(resources.get());
            const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
            if (!insideReply(resources.get(), replySize(resources.get()), outputs,
                             std::size_t(count) * sizeof *outputs))
                return finish(std::nullopt);
            for (int i = 0; i < count; ++i)
                outputs_.push_back(
                    xcb_randr_get_output_info(link_.connection(), outputs[i], resources->config_timestamp));
            stage_ = Stage::outputs;
            return;
        }
        case Stage::outputs: {
            bool xwayland = false;
            while (!outputs_.empty()) {
                const auto output = link_.await<xcb_randr_get_output_info_reply_t>(outputs_.front());
                outputs_.erase(outputs_.begin());
                if (!output) return finish(std::nullopt);
                const auto* text = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(output.get()));
                const std::size_t length = std::size_t(xcb_randr_get_output_info_name_length(output.get()));
                if (!insideReply(output.get(), replySize(output.get()), text, length)) return finish(std::nullopt);
                if (std::string_view(text, length).starts_with("XWAYLAND")) xwayland = true;
            }
            // The kernel's tables last: they may take a walk of every process.
            return finish(xwayland ||
                          servedByXwayland(xcb_get_file_descriptor(link_.connection()), link_.limit()) == true);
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
