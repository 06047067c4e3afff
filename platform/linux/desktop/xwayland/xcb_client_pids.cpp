// SPDX-License-Identifier: MIT
#include "xcb_client_pids.h"

#include <xcb/res.h>

#include <string>

#include "procfs_xwayland_display.h"
#include "xcb_link.h"

namespace platform {

std::optional<std::map<std::uint32_t, std::int32_t>> xwaylandClientPids(const std::vector<std::uint32_t>& windows,
                                                                        const std::vector<pid_t>& compositorProcesses,
                                                                        Deadline deadline) {
    std::map<std::uint32_t, std::int32_t> pids;
    if (windows.empty()) return pids;
    // The compositor's own XWayland, whatever DISPLAY says.
    const auto display = compositorXwaylandDisplay(compositorProcesses);
    if (!display) return std::nullopt;
    const auto link = XcbLink::open(deadline, display->c_str());
    if (!link) return std::nullopt;
    xcb_connection_t* c = link->connection();
    // The compositor may create the X sockets itself and hand them to XWayland.
    const auto isCompositor = [&](std::optional<pid_t> pid) {
        return pid &&
               std::find(compositorProcesses.begin(), compositorProcesses.end(), *pid) != compositorProcesses.end();
    };
    const auto server = peerProcessId(xcb_get_file_descriptor(c));
    if (!server || (!isCompositor(server) && !isCompositor(parentOf(*server)))) return std::nullopt;
    if (!link->hasResourceExtension()) return pids;

    const auto version = link->await<xcb_res_query_version_reply_t>(xcb_res_query_version(c, 1, 2));
    if (link->failed()) return std::nullopt;
    if (!version || (version->server_major == 1 && version->server_minor < 2)) return pids;

    std::vector<xcb_res_query_client_ids_cookie_t> cookies;
    for (const std::uint32_t window : windows) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.push_back(xcb_res_query_client_ids(c, 1, &spec));
    }
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const auto reply = link->await<xcb_res_query_client_ids_reply_t>(cookies[i]);
        if (!reply) continue;
        if (const auto ids = clientPids(reply.get()); !ids.empty()) pids[windows[i]] = ids.front().pid;
    }
    if (link->failed()) return std::nullopt;  // the later windows' answers did not come in time
    return pids;
}

}  // namespace platform
