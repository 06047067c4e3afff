// SPDX-License-Identifier: MIT
#include "xcb_client_pids.h"

#include <xcb/res.h>

#include <string>

#include "procfs_xwayland_display.h"
#include "xcb_link.h"

namespace platform {

std::optional<XClientPids> xwaylandClientPids(const std::vector<std::uint32_t>& windows,
                                              const std::vector<pid_t>& compositorProcesses, Deadline deadline) {
    XClientPids pids;
    if (windows.empty()) return pids;
    // The compositor's own XWayland, whatever DISPLAY says.
    const auto display = compositorXwaylandDisplay(compositorProcesses);
    if (!display) return std::nullopt;
    const auto link = XcbLink::open(deadline, {&xcb_res_id}, {}, display->c_str());
    if (!link) return std::nullopt;
    xcb_connection_t* c = link->connection();
    // The compositor may create the X sockets itself and hand them to XWayland.
    const auto isCompositor = [&](std::optional<pid_t> pid) {
        return pid &&
               std::find(compositorProcesses.begin(), compositorProcesses.end(), *pid) != compositorProcesses.end();
    };
    const auto server = peerProcessId(xcb_get_file_descriptor(c));
    if (!server || (!isCompositor(server) && !isCompositor(parentOf(*server)))) return std::nullopt;
    if (!link->extension(&xcb_res_id)) return link->failed() ? std::nullopt : std::optional(pids);

    // The version and the windows' clients in one round trip; before 1.2 the query has no answer.
    const auto versionCookie = xcb_res_query_version(c, 1, 2);
    const auto idsCookie = link->askClientPids(windows);
    const auto version = link->await<xcb_res_query_version_reply_t>(versionCookie);
    if (link->failed()) return std::nullopt;
    if (!version || (version->server_major == 1 && version->server_minor < 2) || !idsCookie) return pids;
    const auto table = link->awaitClientPids(*idsCookie);
    if (link->failed()) return std::nullopt;  // the answers did not come in time
    if (!table) return pids;
    for (const std::uint32_t window : windows)
        if (const auto pid = table->pidOf(window)) pids[window] = *pid;
    return pids;
}

}  // namespace platform
