// SPDX-License-Identifier: MIT
#pragma once
// One snapshot of the X desktop per run, read lazily: the stacking of the
// root's children, the window manager's client list, every client's pid,
// and each window's type, state, desktop and opacity as far as asked.
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ewmh_window_rules.h"
#include "window_list.h"
#include "xcb_link.h"

namespace platform {

class XcbWindowSnapshot {
public:
    explicit XcbWindowSnapshot(XcbLink& link) : link_(link) {}

    // The first round trips: false when the server did not answer in time.
    bool take();

    // On-screen windows front to back: managed windows in their frames' real
    // stacking (fluxbox, for one, leaves _NET_CLIENT_LIST_STACKING stale after
    // a raise), then any managed window under no frame that was found; the
    // root's mapped children without a window manager.
    std::optional<ListedWindow> next();
    // From the windows the snapshot holds for `pid`.
    ActivationPolicy policyOf(std::int32_t pid);
    // The owner of any window, new clients' included.
    std::optional<std::int32_t> pidOf(xcb_window_t window);

    bool managed() const { return managed_; }
    xcb_window_t activeWindow() const { return activeAtStart_; }

private:
    void readServerPids(xcb_res_query_client_ids_cookie_t cookie);
    std::optional<std::int32_t> serverPidOf(xcb_window_t window) const;
    ewmh::WindowType typeOf(const std::vector<std::uint32_t>& types) const;
    void applyStates(const std::vector<std::uint32_t>& states, ewmh::TopLevelWindow& window) const;
    void describe(const std::vector<xcb_window_t>& windows);
    std::vector<xcb_window_t> clientsIn(const std::vector<xcb_window_t>& tops);
    std::vector<xcb_window_t> nextRootChildren();
    bool readBatch();

    XcbLink& link_;
    bool managed_ = false;
    std::optional<std::uint32_t> currentDesktop_;
    xcb_window_t activeAtStart_ = XCB_NONE;
    std::vector<xcb_window_t> rootChildren_;  // top first
    std::size_t nextRoot_ = 0;
    std::size_t batch_;
    std::vector<xcb_window_t> clients_;  // _NET_CLIENT_LIST_STACKING, front first
    std::unordered_set<xcb_window_t> clientSet_, delivered_;
    bool leftoversRead_ = false;
    std::optional<std::unordered_map<std::uint32_t, std::int32_t>> serverPids_;  // by X client
    std::unordered_map<xcb_window_t, ewmh::TopLevelWindow> described_;
    std::deque<xcb_window_t> ready_;
    std::unordered_map<std::int32_t, ActivationPolicy> policies_;
};

}  // namespace platform
