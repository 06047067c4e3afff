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
#include "procfs_x_server_clients.h"
#include "window_list.h"
#include "xcb_link.h"

namespace platform {

class XcbWindowSnapshot {
public:
    explicit XcbWindowSnapshot(XcbLink& link)
        : link_(link), serverClients_(xcb_get_file_descriptor(link.connection()), link.limit()) {}

    // The first questions, sent without waiting: the root's children need
    // no atom, so they go with the atoms' own questions.
    void start();
    // The root's properties and every client's pid, then the first windows'
    // questions; `between` runs once the root's questions are sent and again
    // once the first windows' are, so that a caller's own round trips go
    // alongside. False when the server did not answer in time.
    template <typename Between>
    bool take(Between&& between) {
        askRoot();
        between();
        if (!readRoot()) return false;
        between();
        return !link_.failed();
    }

    // On-screen windows front to back: under a window manager the active
    // window first (a tiling window manager does not raise the window it
    // focuses), then the managed windows in their frames' real stacking
    // (fluxbox, for one, leaves _NET_CLIENT_LIST_STACKING stale after a
    // raise), then any managed window under no frame that was found; the
    // root's mapped children without a window manager.
    std::optional<ListedWindow> next();
    // From the windows the snapshot holds for `pid`.
    ActivationPolicy policyOf(std::int32_t pid);
    // The owner of any window, new clients' included.
    std::optional<std::int32_t> pidOf(xcb_window_t window);

    bool managed() const { return managed_; }
    xcb_window_t activeWindow() const { return activeAtStart_; }

private:
    struct Questions {  // what the rules need of one window, asked and not yet read
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t type, state, desktop, opacity;
        std::optional<xcb_get_property_cookie_t> claimedPid;
    };
    struct Ancestry {  // the search for the child of the root that holds a client
        xcb_window_t client;
        xcb_window_t window;  // the client, then each parent up
        xcb_query_tree_cookie_t tree;
        int depth;
    };
    struct Batch {  // children of the root, top first, asked and not yet read
        std::vector<xcb_window_t> tops;
        std::vector<std::optional<xcb_get_window_attributes_cookie_t>> attributes;
    };

    void askRoot();
    bool readRoot();
    std::optional<std::int32_t> serverPidOf(xcb_window_t window) const;
    std::optional<std::int32_t> confirmedOwner(xcb_window_t window, std::optional<std::uint32_t> claimed);
    std::optional<ListedWindow> offerActiveWindow();
    bool ownerCannotQualify(xcb_window_t window) const;
    std::vector<ewmh::TopLevelWindow> kindsOf(const std::vector<xcb_window_t>& windows, std::int32_t pid);
    ewmh::WindowType typeOf(const std::vector<std::uint32_t>& types);
    void applyStates(const std::vector<std::uint32_t>& states, ewmh::TopLevelWindow& window);
    void ask(xcb_window_t window);
    void read(xcb_window_t window);
    void describe(const std::vector<xcb_window_t>& windows);
    std::vector<xcb_window_t> nextTops();
    void askAhead(std::size_t count);
    void askBatch();
    void readAncestry();
    std::unordered_map<xcb_window_t, std::vector<xcb_window_t>> searchDown(const std::vector<xcb_window_t>& tops);
    std::vector<xcb_window_t> clientsIn(const Batch& batch);
    bool readBatch();

    XcbLink& link_;
    // The root's questions, from askRoot() to readRoot().
    std::optional<xcb_query_tree_cookie_t> treeCookie_;
    xcb_get_property_cookie_t checkCookie_{}, stackingCookie_{}, desktopCookie_{}, activeCookie_{};
    std::optional<XcbLink::ClientPidsCookie> idsCookie_;

    bool managed_ = false;
    std::optional<std::uint32_t> currentDesktop_;
    xcb_window_t activeAtStart_ = XCB_NONE;
    xcb_window_t checkWindow_ = XCB_NONE;     // the window manager's, which holds no client (openbox maps it)
    std::vector<xcb_window_t> rootChildren_;  // top first
    std::size_t nextRoot_ = 0;
    std::size_t batch_ = 0;
    std::vector<xcb_window_t> clients_;  // _NET_CLIENT_LIST_STACKING, front first
    std::size_t nextClientAsked_ = 0;    // clients_ before this one are asked ahead
    std::optional<Batch> batchAsked_;
    std::vector<Ancestry> ancestry_;  // asked and not yet read
    std::unordered_set<xcb_window_t> rootChildSet_, clientSet_, delivered_;
    std::unordered_map<xcb_window_t, std::vector<xcb_window_t>> heldBy_;  // child of the root -> clients found under it
    bool leftoversRead_ = false;
    bool activeOffered_ = false;
    std::optional<ClientPidTable> serverPids_;  // nothing without X Resource
    XServerClients serverClients_;
    std::unordered_map<xcb_window_t, Questions> asked_;
    std::unordered_map<xcb_window_t, ewmh::TopLevelWindow> described_;
    std::deque<xcb_window_t> ready_;
    std::unordered_map<std::int32_t, ActivationPolicy> policies_;
};

}  // namespace platform
