// SPDX-License-Identifier: MIT
#include "xcb_window_snapshot.h"

#include <xcb/res.h>

#include <algorithm>

namespace platform {
namespace {

// Windows are read front to back in batches that grow, so that a qualifying
// window near the top costs a few requests; a batch's requests stay far below
// a socket's buffer, so that sending never blocks on a server that stopped reading.
constexpr std::size_t kFirstBatch = 4, kBatchGrowth = 4, kLargestBatch = 256;
// Root child, frame, wrapper: deep enough for the reparenting window managers.
constexpr int kFrameDepth = 3;
constexpr std::uint32_t kFrameChildrenSearched = 8;  // below the first level
constexpr std::uint32_t kLongListWords = 1u << 20;
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;

}  // namespace

bool XcbWindowSnapshot::take() {
    xcb_connection_t* xcb = link_.connection();
    const xcb_window_t root = link_.root();
    batch_ = kFirstBatch;
    const auto treeCookie = xcb_query_tree(xcb, root);
    const auto checkCookie = link_.askProperty(root, kSupportingWmCheck, XCB_ATOM_WINDOW);
    const auto stackingCookie = link_.askProperty(root, kClientListStacking, XCB_ATOM_WINDOW, kLongListWords);
    const auto desktopCookie = link_.askProperty(root, kCurrentDesktop, XCB_ATOM_CARDINAL);
    const auto activeCookie = link_.askProperty(root, kActiveWindow, XCB_ATOM_WINDOW);
    std::optional<xcb_res_query_client_ids_cookie_t> idsCookie;
    if (link_.hasResourceExtension()) {
        // Every client's pid in one request; X Resource before 1.2 answers with an error.
        const xcb_res_client_id_spec_t everyClient{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        idsCookie = xcb_res_query_client_ids(xcb, 1, &everyClient);
    }

    // An EWMH window manager names a check window that names itself.
    const auto check = firstPropertyWord(link_.awaitProperty(checkCookie).get());
    std::optional<xcb_get_property_cookie_t> selfCookie;
    if (check) selfCookie = link_.askProperty(*check, kSupportingWmCheck, XCB_ATOM_WINDOW);

    if (const auto tree = link_.await<xcb_query_tree_reply_t>(treeCookie)) {
        rootChildren_ = treeChildren(tree.get());
        std::reverse(rootChildren_.begin(), rootChildren_.end());
    }
    const auto stacking = link_.awaitProperty(stackingCookie);
    currentDesktop_ = firstPropertyWord(link_.awaitProperty(desktopCookie).get());
    activeAtStart_ = firstPropertyWord(link_.awaitProperty(activeCookie).get()).value_or(XCB_NONE);
    if (idsCookie) readServerPids(*idsCookie);
    managed_ = selfCookie && firstPropertyWord(link_.awaitProperty(*selfCookie).get()) == check;
    if (link_.failed()) return false;

    if (managed_) {
        clients_ = propertyWords(stacking.get());
        std::reverse(clients_.begin(), clients_.end());
        clientSet_.insert(clients_.begin(), clients_.end());
    }
    return true;
}

void XcbWindowSnapshot::readServerPids(xcb_res_query_client_ids_cookie_t cookie) {
    const auto reply = link_.await<xcb_res_query_client_ids_reply_t>(cookie);
    if (!reply) return;
    auto& pids = serverPids_.emplace();
    for (const ClientPid& id : clientPids(reply.get())) pids[id.client] = id.pid;
}

std::optional<std::int32_t> XcbWindowSnapshot::serverPidOf(xcb_window_t window) const {
    if (!serverPids_) return std::nullopt;
    const auto found = serverPids_->find(ewmh::clientOf(window, link_.resourceIdMask()));
    if (found == serverPids_->end()) return std::nullopt;
    return found->second;
}

ewmh::WindowType XcbWindowSnapshot::typeOf(const std::vector<std::uint32_t>& types) const {
    // The first type this program knows, in the client's order of preference.
    for (const std::uint32_t type : types)
        for (std::size_t i = 0; i < std::size(kWindowTypes); ++i)
            if (type == link_.atom(Atom(kTypeNormal + i))) return kWindowTypes[i];
    return ewmh::WindowType::normal;
}

void XcbWindowSnapshot::applyStates(const std::vector<std::uint32_t>& states, ewmh::TopLevelWindow& window) const {
    for (const std::uint32_t state : states) {
        if (state == link_.atom(kStateHidden)) window.hidden = true;
        if (state == link_.atom(kStateAbove)) window.above = true;
        if (state == link_.atom(kStateBelow)) window.below = true;
        if (state == link_.atom(kStateSkipTaskbar)) window.skipTaskbar = true;
    }
}

// Reads what the rules need of each window not described yet, a batch of
// requests at a time, each batch in one round trip.
void XcbWindowSnapshot::describe(const std::vector<xcb_window_t>& windows) {
    struct Cookies {
        xcb_window_t id;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t type, state, desktop, opacity;
        std::optional<xcb_get_property_cookie_t> claimedPid;
    };
    std::vector<xcb_window_t> wanted;
    for (const xcb_window_t id : windows)
        if (!described_.count(id)) wanted.push_back(id);
    for (std::size_t start = 0; start < wanted.size() && !link_.failed(); start += kLargestBatch) {
        std::vector<Cookies> cookies;
        for (std::size_t i = start; i < std::min(wanted.size(), start + kLargestBatch); ++i) {
            const xcb_window_t id = wanted[i];
            cookies.push_back({id, xcb_get_window_attributes(link_.connection(), id),
                               link_.askProperty(id, kWindowType, XCB_ATOM_ATOM, 32),
                               link_.askProperty(id, kWmState, XCB_ATOM_ATOM, 32),
                               link_.askProperty(id, kWmDesktop, XCB_ATOM_CARDINAL),
                               link_.askProperty(id, kWindowOpacity, XCB_ATOM_CARDINAL), std::nullopt});
            if (!serverPidOf(id)) cookies.back().claimedPid = link_.askProperty(id, kWmPid, XCB_ATOM_CARDINAL);
        }
        for (const Cookies& c : cookies) {
            ewmh::TopLevelWindow window;
            window.id = c.id;
            const auto attributes = link_.await<xcb_get_window_attributes_reply_t>(c.attributes);
            window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            window.overrideRedirect = attributes && attributes->override_redirect;
            if (const auto types = propertyWords(link_.awaitProperty(c.type).get()); !types.empty())
                window.type = typeOf(types);
            applyStates(propertyWords(link_.awaitProperty(c.state).get()), window);
            const auto desktop = firstPropertyWord(link_.awaitProperty(c.desktop).get());
            if (desktop && currentDesktop_)
                window.onCurrentDesktop = *desktop == *currentDesktop_ || *desktop == kAllDesktops;
            window.opacity = firstPropertyWord(link_.awaitProperty(c.opacity).get());
            const auto claimed =
                c.claimedPid ? firstPropertyWord(link_.awaitProperty(*c.claimedPid).get()) : std::nullopt;
            window.pid = ewmh::ownerPid(serverPidOf(c.id), claimed);
            if (link_.failed()) return;  // a window read only in part is not described
            described_.emplace(c.id, window);
        }
    }
}

// The clients that `tops` (children of the root, top first) hold, top first:
// each is a client itself or the frame of some, searched downwards level by
// level, one round trip a level.
std::vector<xcb_window_t> XcbWindowSnapshot::clientsIn(const std::vector<xcb_window_t>& tops) {
    std::vector<std::vector<xcb_window_t>> held(tops.size());
    std::vector<std::pair<std::size_t, xcb_window_t>> level;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (clientSet_.count(tops[i]))
            held[i].push_back(tops[i]);
        else
            level.push_back({i, tops[i]});
    }
    for (int depth = 0; depth < kFrameDepth && !level.empty() && !link_.failed(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const auto& [top, window] : level) cookies.push_back(xcb_query_tree(link_.connection(), window));
        std::vector<std::pair<std::size_t, xcb_window_t>> deeper;
        for (std::size_t k = 0; k < level.size(); ++k) {
            const auto tree = link_.await<xcb_query_tree_reply_t>(cookies[k]);
            if (!tree) continue;
            const std::vector<xcb_window_t> children = treeChildren(tree.get());
            const int count = int(children.size());
            const std::size_t top = level[k].first;
            for (int c = count - 1; c >= 0; --c)  // children come bottom to top
                if (clientSet_.count(children[c])) held[top].push_back(children[c]);
            if (depth == 0 || std::uint32_t(count) <= kFrameChildrenSearched)
                for (int c = count - 1; c >= 0; --c) deeper.push_back({top, children[c]});
        }
        level.clear();
        for (const auto& candidate : deeper)
            if (held[candidate.first].empty()) level.push_back(candidate);
    }
    std::vector<xcb_window_t> found;
    for (const auto& clientsOfTop : held)
        for (const xcb_window_t client : clientsOfTop)
            if (delivered_.insert(client).second) found.push_back(client);
    return found;
}

std::vector<xcb_window_t> XcbWindowSnapshot::nextRootChildren() {
    const std::size_t end = std::min(rootChildren_.size(), nextRoot_ + batch_);
    std::vector<xcb_window_t> tops(rootChildren_.begin() + long(nextRoot_), rootChildren_.begin() + long(end));
    nextRoot_ = end;
    batch_ = std::min(batch_ * kBatchGrowth, kLargestBatch);
    return tops;
}

// Reads the next batch of windows into `ready_`; false at the end.
bool XcbWindowSnapshot::readBatch() {
    if (!managed_) {
        const auto tops = nextRootChildren();
        if (tops.empty()) return false;
        describe(tops);
        ready_.insert(ready_.end(), tops.begin(), tops.end());
        return true;
    }
    if (nextRoot_ < rootChildren_.size()) {
        const auto found = clientsIn(nextRootChildren());
        describe(found);
        ready_.insert(ready_.end(), found.begin(), found.end());
        return true;
    }
    if (leftoversRead_) return false;
    leftoversRead_ = true;
    std::vector<xcb_window_t> leftovers;
    for (const xcb_window_t client : clients_)
        if (delivered_.insert(client).second) leftovers.push_back(client);
    describe(leftovers);
    ready_.insert(ready_.end(), leftovers.begin(), leftovers.end());
    return true;
}

std::optional<ListedWindow> XcbWindowSnapshot::next() {
    for (;;) {
        if (link_.failed()) return std::nullopt;  // nothing behind a window that could not be read
        while (!ready_.empty()) {
            const xcb_window_t id = ready_.front();
            ready_.pop_front();
            const auto found = described_.find(id);
            if (found == described_.end()) continue;
            // Without a window manager only mapped windows count as the desktop's.
            if (!managed_ && !found->second.viewable) continue;
            if (auto info = ewmh::windowInfo(found->second)) return ListedWindow{std::move(*info), id};
        }
        if (!readBatch()) return std::nullopt;
    }
}

ActivationPolicy XcbWindowSnapshot::policyOf(std::int32_t pid) {
    if (const auto known = policies_.find(pid); known != policies_.end()) return known->second;
    // The windows that may be the process's: its clients', and those of clients the server knows no pid for.
    std::vector<xcb_window_t> candidates;
    for (const xcb_window_t window : managed_ ? clients_ : rootChildren_) {
        const auto serverPid = serverPidOf(window);
        if (!serverPid || *serverPid == pid) candidates.push_back(window);
    }
    describe(candidates);
    if (link_.failed()) return ActivationPolicy::prohibited;
    std::vector<ewmh::TopLevelWindow> owned;
    for (const xcb_window_t window : candidates) {
        const auto found = described_.find(window);
        if (found != described_.end() && found->second.pid == pid && (managed_ || found->second.viewable))
            owned.push_back(found->second);
    }
    return policies_[pid] = ewmh::activationPolicyOf(pid, owned);
}

std::optional<std::int32_t> XcbWindowSnapshot::pidOf(xcb_window_t window) {
    if (const auto pid = serverPidOf(window)) return pid;
    if (const auto found = described_.find(window); found != described_.end() && found->second.pid)
        return found->second.pid;
    // A client that connected after the snapshot.
    std::optional<xcb_res_query_client_ids_cookie_t> idsCookie;
    if (link_.hasResourceExtension()) {
        const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        idsCookie = xcb_res_query_client_ids(link_.connection(), 1, &spec);
    }
    const auto claimedCookie = link_.askProperty(window, kWmPid, XCB_ATOM_CARDINAL);
    std::optional<std::int32_t> fromServer;
    if (idsCookie) {
        const auto reply = link_.await<xcb_res_query_client_ids_reply_t>(*idsCookie);
        if (const auto ids = clientPids(reply.get()); !ids.empty()) fromServer = ids.front().pid;
    }
    return ewmh::ownerPid(fromServer, firstPropertyWord(link_.awaitProperty(claimedCookie).get()));
}

}  // namespace platform
