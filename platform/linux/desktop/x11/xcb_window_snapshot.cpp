// SPDX-License-Identifier: MIT
#include "xcb_window_snapshot.h"

#include <xcb/res.h>

#include <algorithm>

namespace platform {
namespace {

// Windows are read front to back in batches of the root's children that grow
// to a bound: a qualifying window near the top costs a round trip or two, and
// what is read beyond the target stays within one batch, since a round trip
// costs no more than the questions about a few dozen windows. A batch's
// requests stay far below a socket's buffer, so that sending never blocks on
// a server that stopped reading.
constexpr std::size_t kFirstBatch = 16, kLargestBatch = 32, kLargestDescription = 256;
// Clients of the window manager's list asked ahead with the first batch: the
// list's front is most likely the stacking's.
constexpr std::size_t kFirstClientsAhead = 4;
// Root child, frame, wrapper: deep enough for the reparenting window managers.
constexpr int kFrameDepth = 3;
constexpr std::uint32_t kFrameChildrenSearched = 8;  // below the first level
constexpr std::uint32_t kLongListWords = 1u << 20;
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;

}  // namespace

void XcbWindowSnapshot::start() {
    treeCookie_ = xcb_query_tree(link_.connection(), link_.root());
}

void XcbWindowSnapshot::askRoot() {
    const xcb_window_t root = link_.root();
    if (!treeCookie_) start();
    checkCookie_ = link_.askProperty(root, kSupportingWmCheck, XCB_ATOM_WINDOW);
    stackingCookie_ = link_.askProperty(root, kClientListStacking, XCB_ATOM_WINDOW, kLongListWords);
    desktopCookie_ = link_.askProperty(root, kCurrentDesktop, XCB_ATOM_CARDINAL);
    activeCookie_ = link_.askProperty(root, kActiveWindow, XCB_ATOM_WINDOW);
    idsCookie_ = link_.askClientPids({});
}

bool XcbWindowSnapshot::readRoot() {
    // An EWMH window manager names a check window that names itself.
    const auto check = firstPropertyWord(link_.awaitProperty(checkCookie_).get());
    std::optional<xcb_get_property_cookie_t> selfCookie;
    if (check) selfCookie = link_.askProperty(*check, kSupportingWmCheck, XCB_ATOM_WINDOW);

    if (const auto tree = link_.await<xcb_query_tree_reply_t>(*treeCookie_)) {
        rootChildren_ = treeChildren(tree.get());
        std::reverse(rootChildren_.begin(), rootChildren_.end());
    }
    clients_ = propertyWords(link_.awaitProperty(stackingCookie_).get());
    std::reverse(clients_.begin(), clients_.end());
    currentDesktop_ = firstPropertyWord(link_.awaitProperty(desktopCookie_).get());
    activeAtStart_ = firstPropertyWord(link_.awaitProperty(activeCookie_).get()).value_or(XCB_NONE);
    if (idsCookie_) serverPids_ = link_.awaitClientPids(*idsCookie_);
    if (link_.failed()) return false;

    // The first batch goes with the check window's answer, as if a window
    // manager runs; without one it is asked again as the root's children.
    if (check && !clients_.empty()) {
        if (activeAtStart_ != XCB_NONE) ask(activeAtStart_);
        clientSet_.reserve(clients_.size());
        clientSet_.insert(clients_.begin(), clients_.end());
        rootChildSet_.reserve(rootChildren_.size());
        rootChildSet_.insert(rootChildren_.begin(), rootChildren_.end());
        askBatch();
    }
    managed_ = selfCookie && firstPropertyWord(link_.awaitProperty(*selfCookie).get()) == check;
    if (managed_) checkWindow_ = *check;
    if (!managed_) {
        clients_.clear();
        clientSet_.clear();
        batchAsked_.reset();
        ancestry_.clear();
        heldBy_.clear();
        nextRoot_ = 0;
        batch_ = 0;
        nextClientAsked_ = 0;
    }
    return !link_.failed();
}

std::optional<std::int32_t> XcbWindowSnapshot::serverPidOf(xcb_window_t window) const {
    return serverPids_ ? serverPids_->pidOf(window) : std::nullopt;
}

std::optional<std::int32_t> XcbWindowSnapshot::confirmedOwner(xcb_window_t window,
                                                              std::optional<std::uint32_t> claimed) {
    return ewmh::ownerPid({serverPidOf(window), serverPids_.has_value(), claimed},
                          [this](std::int32_t pid) { return serverClients_.holdsConnection(pid); });
}

ewmh::WindowType XcbWindowSnapshot::typeOf(const std::vector<std::uint32_t>& types) {
    // The first type this program knows, in the client's order of preference.
    for (const std::uint32_t type : types)
        for (std::size_t i = 0; i < std::size(kWindowTypes); ++i)
            if (type == link_.atom(Atom(kTypeNormal + i))) return kWindowTypes[i];
    return ewmh::WindowType::normal;
}

void XcbWindowSnapshot::applyStates(const std::vector<std::uint32_t>& states, ewmh::TopLevelWindow& window) {
    for (const std::uint32_t state : states) {
        if (state == link_.atom(kStateHidden)) window.hidden = true;
        if (state == link_.atom(kStateAbove)) window.above = true;
        if (state == link_.atom(kStateBelow)) window.below = true;
        if (state == link_.atom(kStateSkipTaskbar)) window.skipTaskbar = true;
    }
}

// Sends what the rules need of `window`, unless it is asked or read already.
void XcbWindowSnapshot::ask(xcb_window_t window) {
    if (described_.count(window) || asked_.count(window)) return;
    Questions q{xcb_get_window_attributes(link_.connection(), window),
                link_.askProperty(window, kWindowType, XCB_ATOM_ATOM, 32),
                link_.askProperty(window, kWmState, XCB_ATOM_ATOM, 32),
                link_.askProperty(window, kWmDesktop, XCB_ATOM_CARDINAL),
                link_.askProperty(window, kWindowOpacity, XCB_ATOM_CARDINAL),
                std::nullopt};
    // A claim is read only where the X server names no pids: where it does, it names every local client's.
    if (!serverPids_) q.claimedPid = link_.askProperty(window, kWmPid, XCB_ATOM_CARDINAL);
    asked_.emplace(window, q);
}

// Reads the answers to ask(window).
void XcbWindowSnapshot::read(xcb_window_t window) {
    const auto found = asked_.find(window);
    if (found == asked_.end()) return;
    const Questions q = found->second;
    asked_.erase(found);
    ewmh::TopLevelWindow description;
    description.id = window;
    const auto attributes = link_.await<xcb_get_window_attributes_reply_t>(q.attributes);
    description.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    description.overrideRedirect = attributes && attributes->override_redirect;
    if (const auto types = propertyWords(link_.awaitProperty(q.type).get()); !types.empty())
        description.type = typeOf(types);
    applyStates(propertyWords(link_.awaitProperty(q.state).get()), description);
    const auto desktop = firstPropertyWord(link_.awaitProperty(q.desktop).get());
    if (desktop && currentDesktop_)
        description.onCurrentDesktop = *desktop == *currentDesktop_ || *desktop == kAllDesktops;
    description.opacity = firstPropertyWord(link_.awaitProperty(q.opacity).get());
    const auto claimed = q.claimedPid ? firstPropertyWord(link_.awaitProperty(*q.claimedPid).get()) : std::nullopt;
    description.pid = confirmedOwner(window, claimed);
    if (link_.failed()) return;  // a window read only in part is not described
    described_.emplace(window, description);
}

// Reads what the rules need of each window not described yet, a bounded
// number of windows at a time, each in one round trip.
void XcbWindowSnapshot::describe(const std::vector<xcb_window_t>& windows) {
    for (std::size_t start = 0; start < windows.size() && !link_.failed(); start += kLargestDescription) {
        const std::size_t end = std::min(windows.size(), start + kLargestDescription);
        for (std::size_t i = start; i < end; ++i) ask(windows[i]);
        for (std::size_t i = start; i < end; ++i) read(windows[i]);
    }
}

// The next batch of the root's children, top first, without our own windows.
std::vector<xcb_window_t> XcbWindowSnapshot::nextTops() {
    batch_ = batch_ == 0 ? kFirstBatch : std::min(batch_ * 2, kLargestBatch);
    const std::size_t end = std::min(rootChildren_.size(), nextRoot_ + batch_);
    std::vector<xcb_window_t> tops;
    for (std::size_t i = nextRoot_; i < end; ++i)
        if (ewmh::clientOf(rootChildren_[i], link_.resourceIdMask()) != link_.resourceIdBase())
            tops.push_back(rootChildren_[i]);
    nextRoot_ = end;
    return tops;
}

// Asks for the window manager's list's next `count` clients what the rules
// need, and for their parents: a client's frame is the child of the root it
// lies under. A parent is cheap to ask, unlike the children of a frame full
// of decorations.
void XcbWindowSnapshot::askAhead(std::size_t count) {
    const std::size_t end = std::min(clients_.size(), nextClientAsked_ + count);
    for (; nextClientAsked_ < end; ++nextClientAsked_) {
        const xcb_window_t client = clients_[nextClientAsked_];
        // A client delivered already (the active window) is still placed under its top.
        if (!delivered_.count(client) && !ownerCannotQualify(client)) ask(client);
        ancestry_.push_back({client, client, xcb_query_tree(link_.connection(), client), 0});
    }
}

// Asks for the next batch of the root's children whether they are viewable
// and, alongside, for as many of the list's next clients as the batch may
// hold: when the list is right, a batch takes one round trip.
void XcbWindowSnapshot::askBatch() {
    Batch batch;
    const bool first = nextRoot_ == 0;
    batch.tops = nextTops();
    for (const xcb_window_t top : batch.tops)
        batch.attributes.push_back(clientSet_.count(top) || heldBy_.count(top)
                                       ? std::nullopt
                                       : std::optional(xcb_get_window_attributes(link_.connection(), top)));
    const std::size_t wanted = delivered_.size() + (first ? kFirstClientsAhead : batch.tops.size());
    if (wanted > nextClientAsked_) askAhead(wanted - nextClientAsked_);
    batchAsked_ = std::move(batch);
}

// Reads the parents asked, and asks further up until each client's child of
// the root is found (one round trip a level, beyond the first only under a
// window manager that wraps its clients twice).
void XcbWindowSnapshot::readAncestry() {
    while (!ancestry_.empty() && !link_.failed()) {
        std::vector<Ancestry> up;
        for (const Ancestry& asked : ancestry_) {
            const auto tree = link_.await<xcb_query_tree_reply_t>(asked.tree);
            if (!tree) continue;  // gone since the list was read
            // A parent that is a child of the root needs no question of its own.
            if (tree->parent == link_.root())
                heldBy_[asked.window].push_back(asked.client);
            else if (rootChildSet_.count(tree->parent))
                heldBy_[tree->parent].push_back(asked.client);
            else if (tree->parent != XCB_NONE && asked.depth + 1 < kFrameDepth)
                up.push_back(
                    {asked.client, tree->parent, xcb_query_tree(link_.connection(), tree->parent), asked.depth + 1});
        }
        ancestry_ = std::move(up);
    }
}

// The clients under each of `tops` (viewable children of the root that no
// client of the list was found under), searched downwards level by level,
// one round trip a level: the list missed them or is stale.
std::unordered_map<xcb_window_t, std::vector<xcb_window_t>> XcbWindowSnapshot::searchDown(
    const std::vector<xcb_window_t>& tops) {
    std::unordered_map<xcb_window_t, std::vector<xcb_window_t>> held;
    std::vector<std::pair<xcb_window_t, xcb_window_t>> level;  // (top, window)
    for (const xcb_window_t top : tops) level.push_back({top, top});
    for (int depth = 0; depth < kFrameDepth && !level.empty() && !link_.failed(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        for (const auto& [top, window] : level) cookies.push_back(xcb_query_tree(link_.connection(), window));
        std::vector<std::pair<xcb_window_t, xcb_window_t>> deeper;
        for (std::size_t k = 0; k < level.size(); ++k) {
            const auto tree = link_.await<xcb_query_tree_reply_t>(cookies[k]);
            if (!tree) continue;
            const std::vector<xcb_window_t> children = treeChildren(tree.get());
            const xcb_window_t top = level[k].first;
            for (auto c = children.rbegin(); c != children.rend(); ++c)  // children come bottom to top
                if (clientSet_.count(*c)) held[top].push_back(*c);
            if (depth == 0 || children.size() <= kFrameChildrenSearched)
                for (auto c = children.rbegin(); c != children.rend(); ++c) deeper.push_back({top, *c});
        }
        level.clear();
        for (const auto& candidate : deeper)
            if (!held.count(candidate.first)) level.push_back(candidate);
    }
    return held;
}

// The clients that the batch's tops hold, top first. A top that is not
// viewable holds no on-screen client; its clients, if any, come with the
// leftovers.
std::vector<xcb_window_t> XcbWindowSnapshot::clientsIn(const Batch& batch) {
    readAncestry();
    const auto unknownTops = [&] {
        std::vector<xcb_window_t> unknown;
        for (std::size_t i = 0; i < batch.tops.size(); ++i) {
            if (!batch.attributes[i] || heldBy_.count(batch.tops[i]) || batch.tops[i] == checkWindow_) continue;
            const auto attributes = link_.await<xcb_get_window_attributes_reply_t>(*batch.attributes[i]);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) unknown.push_back(batch.tops[i]);
        }
        return unknown;
    };
    auto unknown = unknownTops();
    if (!unknown.empty() && nextClientAsked_ < clients_.size()) {
        // The list's next clients first: their parents are cheaper to ask than the frames' children.
        askAhead(unknown.size());
        readAncestry();
        std::erase_if(unknown, [&](xcb_window_t top) { return heldBy_.count(top) > 0; });
    }
    // Once every client of the list has been found under its top, the other tops hold none of them.
    if (nextClientAsked_ >= clients_.size() && ancestry_.empty()) unknown.clear();
    const auto searched = searchDown(unknown);
    std::vector<xcb_window_t> found;
    const auto deliver = [&](xcb_window_t client) {
        if (delivered_.insert(client).second) found.push_back(client);
    };
    for (const xcb_window_t top : batch.tops) {
        if (clientSet_.count(top)) deliver(top);
        if (const auto under = heldBy_.find(top); under != heldBy_.end())
            for (const xcb_window_t client : under->second) deliver(client);
        if (const auto under = searched.find(top); under != searched.end())
            for (const xcb_window_t client : under->second) deliver(client);
    }
    return found;
}

// Reads the next batch of windows into `ready_`; false at the end.
bool XcbWindowSnapshot::readBatch() {
    if (!managed_) {
        const auto tops = nextTops();
        if (tops.empty() && nextRoot_ >= rootChildren_.size()) return false;
        describe(tops);
        ready_.insert(ready_.end(), tops.begin(), tops.end());
        return true;
    }
    if (batchAsked_ || nextRoot_ < rootChildren_.size()) {
        if (!batchAsked_) askBatch();
        const Batch batch = std::move(*batchAsked_);
        batchAsked_.reset();
        auto found = clientsIn(batch);
        std::erase_if(found, [this](xcb_window_t client) { return ownerCannotQualify(client); });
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

// The active window, once, when it is one of the window manager's clients.
std::optional<ListedWindow> XcbWindowSnapshot::offerActiveWindow() {
    activeOffered_ = true;
    if (!managed_ || activeAtStart_ == XCB_NONE || !clientSet_.count(activeAtStart_)) return std::nullopt;
    describe({activeAtStart_});
    delivered_.insert(activeAtStart_);
    const auto found = described_.find(activeAtStart_);
    if (found == described_.end()) return std::nullopt;
    if (auto info = ewmh::windowInfo(found->second)) return ListedWindow{std::move(*info), activeAtStart_};
    return std::nullopt;
}

std::optional<ListedWindow> XcbWindowSnapshot::next() {
    if (!activeOffered_)
        if (auto active = offerActiveWindow()) return active;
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

// A window whose owner the server names and is known to be no regular
// application: it is never the front-most ordinary one, so it is not read.
bool XcbWindowSnapshot::ownerCannotQualify(xcb_window_t window) const {
    const auto pid = serverPidOf(window);
    if (!pid) return false;
    const auto known = policies_.find(*pid);
    return known != policies_.end() && known->second != ActivationPolicy::regular;
}

// Each of `windows` as far as a managed client's policy needs: its type and
// state, two questions a window, in bounded batches of one round trip each.
std::vector<ewmh::TopLevelWindow> XcbWindowSnapshot::kindsOf(const std::vector<xcb_window_t>& windows,
                                                             std::int32_t pid) {
    std::vector<ewmh::TopLevelWindow> kinds;
    std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> cookies;
    for (std::size_t start = 0; start < windows.size() && !link_.failed(); start += kLargestDescription) {
        const std::size_t end = std::min(windows.size(), start + kLargestDescription);
        cookies.clear();
        for (std::size_t i = start; i < end; ++i)
            cookies.push_back({link_.askProperty(windows[i], kWindowType, XCB_ATOM_ATOM, 32),
                               link_.askProperty(windows[i], kWmState, XCB_ATOM_ATOM, 32)});
        for (std::size_t i = start; i < end; ++i) {
            ewmh::TopLevelWindow kind;
            kind.id = windows[i];
            kind.pid = pid;
            if (const auto types = propertyWords(link_.awaitProperty(cookies[i - start].first).get()); !types.empty())
                kind.type = typeOf(types);
            applyStates(propertyWords(link_.awaitProperty(cookies[i - start].second).get()), kind);
            kinds.push_back(kind);
        }
    }
    return kinds;
}

ActivationPolicy XcbWindowSnapshot::policyOf(std::int32_t pid) {
    if (const auto known = policies_.find(pid); known != policies_.end()) return known->second;
    const auto owned = [&](const ewmh::TopLevelWindow& window) {
        return window.pid == pid && (managed_ || window.viewable);
    };
    // One ordinary window read already makes the process regular: the rest need not be read.
    std::vector<ewmh::TopLevelWindow> seen;
    for (const auto& [id, window] : described_)
        if (owned(window)) seen.push_back(window);
    if (ewmh::activationPolicyOf(pid, seen) == ActivationPolicy::regular)
        return policies_[pid] = ActivationPolicy::regular;
    if (managed_ && serverPids_) {
        // The server names the process's clients; what the policy needs of those not read yet is their kind.
        std::vector<xcb_window_t> unread;
        for (const xcb_window_t window : clients_)
            if (serverPidOf(window) == pid && !described_.count(window)) unread.push_back(window);
        const auto kinds = kindsOf(unread, pid);
        if (link_.failed()) return ActivationPolicy::prohibited;
        seen.insert(seen.end(), kinds.begin(), kinds.end());
        return policies_[pid] = ewmh::activationPolicyOf(pid, seen);
    }
    // The windows that may be the process's: its clients', and, without X Resource, every client's.
    std::vector<xcb_window_t> candidates;
    for (const xcb_window_t window : managed_ ? clients_ : rootChildren_) {
        const auto serverPid = serverPidOf(window);
        if (serverPids_ ? serverPid == pid : true) candidates.push_back(window);
    }
    describe(candidates);
    if (link_.failed()) return ActivationPolicy::prohibited;
    std::vector<ewmh::TopLevelWindow> all;
    for (const xcb_window_t window : candidates) {
        const auto found = described_.find(window);
        if (found != described_.end() && owned(found->second)) all.push_back(found->second);
    }
    return policies_[pid] = ewmh::activationPolicyOf(pid, all);
}

std::optional<std::int32_t> XcbWindowSnapshot::pidOf(xcb_window_t window) {
    if (const auto pid = serverPidOf(window)) return pid;
    if (const auto found = described_.find(window); found != described_.end()) return found->second.pid;
    // A client that connected after the snapshot.
    if (serverPids_) {
        const auto idsCookie = link_.askClientPids({window});
        if (!idsCookie) return std::nullopt;
        const auto table = link_.awaitClientPids(*idsCookie);
        return table ? table->pidOf(window) : std::nullopt;
    }
    const auto claimedCookie = link_.askProperty(window, kWmPid, XCB_ATOM_CARDINAL);
    return confirmedOwner(window, firstPropertyWord(link_.awaitProperty(claimedCookie).get()));
}

}  // namespace platform
