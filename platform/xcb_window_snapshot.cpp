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
// A window below the first level with more children than this still has them checked against the
// client list, but they are not searched further. This keeps the search out of an application's
// own large window trees.
constexpr std::uint32_t kFrameChildrenSearched = 8;  // below the first level
// An upper bound of 1048576 words; the server sends only as many as the property holds.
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
        clientSet_.insert(clients_.begin(), clients_.end());
        askTops(nextTops());
    }
    managed_ = selfCookie && firstPropertyWord(link_.awaitProperty(*selfCookie).get()) == check;
    if (!managed_) {
        clients_.clear();
        clientSet_.clear();
        topsAsked_.clear();
        topsAskedFor_.clear();
        nextRoot_ = 0;
        batch_ = 0;
    }
    return !link_.failed();
}

std::optional<std::int32_t> XcbWindowSnapshot::serverPidOf(xcb_window_t window) const {
    return serverPids_ ? serverPids_->pidOf(window) : std::nullopt;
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
                link_.askProperty(window, kWindowOpacity, XCB_ATOM_CARDINAL), std::nullopt};
    if (!serverPidOf(window)) q.claimedPid = link_.askProperty(window, kWmPid, XCB_ATOM_CARDINAL);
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
    description.pid = ewmh::ownerPid(serverPidOf(window), claimed);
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

// Asks which clients `tops` hold (each is a client itself or the frame of
// some), and, alongside, the window manager's list's next clients, which
// those frames most likely hold: when the list is right, the batch takes one
// round trip.
void XcbWindowSnapshot::askTops(const std::vector<xcb_window_t>& tops) {
    topsAskedFor_ = tops;
    topsAsked_.clear();
    for (std::size_t i = 0; i < tops.size(); ++i)
        if (!clientSet_.count(tops[i]))
            topsAsked_.push_back({i, xcb_query_tree(link_.connection(), tops[i]),
                                  xcb_get_window_attributes(link_.connection(), tops[i])});
    // As many of the list's clients as frames are read by now, less those that held none.
    const std::size_t ahead = std::min(clients_.size(), delivered_.empty() && emptyTops_ == 0
                                                            ? kFirstClientsAhead
                                                            : nextRoot_ - std::min(nextRoot_, emptyTops_));
    for (; nextClientAsked_ < ahead; ++nextClientAsked_)
        if (!delivered_.count(clients_[nextClientAsked_])) ask(clients_[nextClientAsked_]);
}

// The clients that the asked tops hold, top first: searched downwards level
// by level, one round trip a level; a top that is not viewable holds no
// on-screen client, so it is not searched below its own children.
std::vector<xcb_window_t> XcbWindowSnapshot::clientsIn(const std::vector<xcb_window_t>& tops) {
    std::vector<std::vector<xcb_window_t>> held(tops.size());
    for (std::size_t i = 0; i < tops.size(); ++i)
        if (clientSet_.count(tops[i])) held[i].push_back(tops[i]);
    std::vector<FrameQuestions> level = std::move(topsAsked_);
    topsAsked_.clear();
    topsAskedFor_.clear();
    for (int depth = 0; depth < kFrameDepth && !level.empty() && !link_.failed(); ++depth) {
        std::vector<std::pair<std::size_t, xcb_window_t>> deeper;
        for (const FrameQuestions& asked : level) {
            const auto tree = link_.await<xcb_query_tree_reply_t>(asked.tree);
            const bool viewable = !asked.attributes || [&] {
                const auto attributes = link_.await<xcb_get_window_attributes_reply_t>(*asked.attributes);
                return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            }();
            if (!tree) continue;
            const std::vector<xcb_window_t> children = treeChildren(tree.get());
            const int count = int(children.size());
            for (int c = count - 1; c >= 0; --c)  // children come bottom to top
                if (clientSet_.count(children[c])) held[asked.top].push_back(children[c]);
            if (viewable && (depth == 0 || std::uint32_t(count) <= kFrameChildrenSearched))
                for (int c = count - 1; c >= 0; --c) deeper.push_back({asked.top, children[c]});
        }
        level.clear();
        for (const auto& [top, window] : deeper)
            if (held[top].empty()) level.push_back({top, xcb_query_tree(link_.connection(), window), std::nullopt});
    }
    std::vector<xcb_window_t> found;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        if (held[i].empty() && !clientSet_.count(tops[i])) ++emptyTops_;
        for (const xcb_window_t client : held[i])
            if (delivered_.insert(client).second) found.push_back(client);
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
    if (!topsAskedFor_.empty() || nextRoot_ < rootChildren_.size()) {
        if (topsAskedFor_.empty()) askTops(nextTops());
        const auto tops = topsAskedFor_;
        const auto found = clientsIn(tops);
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

// Takes windows from `ready_` and refills it through readBatch() until one passes
// ewmh::windowInfo() or nothing is left. Rejected windows are popped as well, so a later call does
// not see them again.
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

// Answers are cached by pid. It may describe windows far ahead of where next() has read; next()
// reuses those descriptions and its position does not move.
ActivationPolicy XcbWindowSnapshot::policyOf(std::int32_t pid) {
    if (const auto known = policies_.find(pid); known != policies_.end()) return known->second;
    // The windows that may be the process's: its clients', and those of clients the server knows no pid for.
    std::vector<xcb_window_t> candidates;
    for (const xcb_window_t window : managed_ ? clients_ : rootChildren_) {
        const auto serverPid = serverPidOf(window);
        // A window without a server pid has to be described before its claimed pid is known, so it
        // is let in here and the comparison with `pid` below sorts it out.
        if (!serverPid || *serverPid == pid) candidates.push_back(window);
    }
    describe(candidates);
    // Returned without being cached, since a failed read says nothing about the process.
    if (link_.failed()) return ActivationPolicy::prohibited;
    std::vector<ewmh::TopLevelWindow> owned;
    for (const xcb_window_t window : candidates) {
        const auto found = described_.find(window);
        // The same visibility rule as in next(): without a window manager, unmapped windows do not
        // count.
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
    const auto idsCookie = link_.askClientPids({window});
    const auto claimedCookie = link_.askProperty(window, kWmPid, XCB_ATOM_CARDINAL);
    std::optional<std::int32_t> fromServer;
    if (idsCookie)
        if (const auto table = link_.awaitClientPids(*idsCookie)) fromServer = table->pidOf(window);
    return ewmh::ownerPid(fromServer, firstPropertyWord(link_.awaitProperty(claimedCookie).get()));
}

}  // namespace platform
