// SPDX-License-Identifier: MIT
#pragma once
// Which pid to believe for a Wayland compositor's window, and the X server's
// pids for the XWayland windows among them.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "run_loop.h"

namespace platform {

// X window id to the pid the X server knows for its client.
using XClientPids = std::map<std::uint32_t, std::int32_t>;

// The pid to believe for a window that has `pid` (as the compositor reports
// it) and `x11Window` (its X window id, 0 for a Wayland window): the
// compositor's own for a Wayland window, which it has from the client's
// socket; for an XWayland window, whose pid the compositor takes from the
// client's claim, the X server's (`xPids`); else none.
template <typename Window>
std::optional<std::int32_t> trustedPid(const Window& window, const XClientPids& xPids) {
    if (window.x11Window == 0) return window.pid;
    const auto it = xPids.find(window.x11Window);
    return it == xPids.end() ? std::nullopt : std::optional(it->second);
}

// The X window ids of the XWayland windows among `windows`.
template <typename Windows>
std::vector<std::uint32_t> x11WindowsOf(const Windows& windows) {
    std::vector<std::uint32_t> ids;
    for (const auto& window : windows)
        if (window.x11Window) ids.push_back(window.x11Window);
    return ids;
}

// A session's X pids: those of its snapshot's XWayland windows, asked at
// once, then those of a window the snapshot did not have, asked when it is
// first met. Only the compositor's own XWayland is asked
// (xwaylandClientPids); a window it does not vouch for has no pid.
class XWaylandPids {
public:
    explicit XWaylandPids(std::vector<pid_t> compositorProcesses) : compositor_(std::move(compositorProcesses)) {}

    void askFor(const std::vector<std::uint32_t>& windows, Deadline deadline);
    const XClientPids& known() const { return known_; }

    // trustedPid(), asking first about an XWayland window not asked about yet.
    template <typename Window>
    std::optional<std::int32_t> trustedPidOf(const Window& window, Deadline deadline) {
        if (window.x11Window && !known_.contains(window.x11Window)) askFor({window.x11Window}, deadline);
        return trustedPid(window, known_);
    }

private:
    std::vector<pid_t> compositor_;
    XClientPids known_;
};

// The run's one snapshot of a compositor's windows, taken on first use, with
// the X server's pids for its XWayland windows (`x11Windows(snapshot)`,
// found by argument-dependent lookup beside the snapshot's type).
template <typename Snapshot>
class SnapshotWithXPids {
public:
    explicit SnapshotWithXPids(std::vector<pid_t> compositorProcesses) : pids_(std::move(compositorProcesses)) {}

    // `take` returns the snapshot, or nothing when the compositor did not
    // answer: then the snapshot is empty.
    template <typename Take>
    const Snapshot& get(Take take, Deadline deadline) {
        if (!snapshot_) {
            snapshot_ = take().value_or(Snapshot{});
            pids_.askFor(x11Windows(*snapshot_), deadline);
        }
        return *snapshot_;
    }
    const XClientPids& xPids() const { return pids_.known(); }
    XWaylandPids& pids() { return pids_; }

private:
    std::optional<Snapshot> snapshot_;
    XWaylandPids pids_;
};

}  // namespace platform
