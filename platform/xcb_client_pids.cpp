// SPDX-License-Identifier: MIT
#include "xcb_client_pids.h"

#include <poll.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace platform {
namespace {

struct Disconnect {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
struct Free {
    void operator()(void* p) const { std::free(p); }
};

std::optional<pid_t> parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // "pid (comm) state ppid ...": the command may hold spaces and parentheses.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    char state = 0;
    long parent = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %ld", &state, &parent) != 2 || parent <= 0) return std::nullopt;
    return pid_t(parent);
}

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

}  // namespace

std::map<std::uint32_t, std::int32_t> xwaylandClientPids(const std::vector<std::uint32_t>& windows,
                                                         pid_t compositor, Deadline deadline) {
    std::map<std::uint32_t, std::int32_t> pids;
    if (windows.empty()) return pids;
    std::unique_ptr<xcb_connection_t, Disconnect> c{xcb_connect(nullptr, nullptr)};
    if (!c || xcb_connection_has_error(c.get())) return pids;
    const auto server = peerProcessId(xcb_get_file_descriptor(c.get()));
    // The compositor may create the X sockets itself and hand them to XWayland.
    if (!server || (*server != compositor && parentOf(*server) != compositor)) return pids;

    const auto version = xcb_res_query_version(c.get(), 1, 2);
    std::unique_ptr<xcb_res_query_version_reply_t, Free> versionReply{
        static_cast<xcb_res_query_version_reply_t*>(replyBefore(c.get(), version.sequence, deadline))};
    if (!versionReply || (versionReply->server_major == 1 && versionReply->server_minor < 2)) return pids;

    std::vector<unsigned> sequences;
    for (const std::uint32_t window : windows) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        sequences.push_back(xcb_res_query_client_ids(c.get(), 1, &spec).sequence);
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        std::unique_ptr<xcb_res_query_client_ids_reply_t, Free> reply{
            static_cast<xcb_res_query_client_ids_reply_t*>(replyBefore(c.get(), sequences[i], deadline))};
        if (!reply) continue;
        for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
             xcb_res_client_id_value_next(&ids)) {
            if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(ids.data) >= 1) {
                const std::uint32_t pid = *xcb_res_client_id_value_value(ids.data);
                if (pid > 0 && pid <= 0x7FFFFFFFu) pids[windows[i]] = std::int32_t(pid);
                break;
            }
        }
    }
    return pids;
}

}  // namespace platform
