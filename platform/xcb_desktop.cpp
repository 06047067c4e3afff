/*
 * Answers questions about the X desktop over a single xcb connection: which windows lie front to
 * back, what kind of application a pid is, which one is in front, and how to activate a window.
 * The connection is opened by the first query and attempted once; a snapshot must be begun before
 * windows are read, because it decides whether a window manager is present and fills the client
 * list. Windows then flow from the root's children through a frame search and a batched
 * description into a queue that nextWindow empties. Descriptions and pids gathered on the way are
 * kept and reused for policies and for the front-most owner. Requests are sent in groups before
 * their replies are awaited, and once a reply fails to come in time the connection counts as
 * failed for good.
 */
#include "xcb_desktop.h"

#include <poll.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "xcb_bounded_connect.h"

namespace platform {
namespace {

// xcb hands out replies and events from malloc, so the default deleter would be wrong for them.
template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Indexes into both kAtomNames and Connection::atoms. The window types must stay last and
// together, starting at kTypeNormal, because typeOf reaches them by offset.
enum Atom : std::size_t {
    kSupportingWmCheck,
    kClientListStacking,
    kActiveWindow,
    kCurrentDesktop,
    kWmDesktop,
    kWmPid,
    kWmState,
    kStateHidden,
    kStateAbove,
    kStateBelow,
    kStateSkipTaskbar,
    kWindowOpacity,
    kWindowType,
    kTypeNormal,
    kTypeDialog,
    kTypeDesktop,
    kTypeDock,
    kTypeToolbar,
    kTypeMenu,
    kTypeUtility,
    kTypeSplash,
    kTypeDropdownMenu,
    kTypePopupMenu,
    kTypeTooltip,
    kTypeNotification,
    kTypeCombo,
    kTypeDnd,
    kAtomCount,
};
// Must follow the order of Atom exactly. A missing entry would leave a null pointer at the end, on
// which open() would call strlen.
constexpr const char* kAtomNames[kAtomCount] = {
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_CLIENT_LIST_STACKING",
    "_NET_ACTIVE_WINDOW",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_DESKTOP",
    "_NET_WM_PID",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",
    "_NET_WM_STATE_SKIP_TASKBAR",
    "_NET_WM_WINDOW_OPACITY",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_NORMAL",
    "_NET_WM_WINDOW_TYPE_DIALOG",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_TOOLBAR",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_UTILITY",
    "_NET_WM_WINDOW_TYPE_SPLASH",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
    "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_WINDOW_TYPE_DND",
};
// In the order of the type atoms above.
constexpr ewmh::WindowType kWindowTypes[] = {
    ewmh::WindowType::normal,       ewmh::WindowType::dialog,       ewmh::WindowType::desktop,
    ewmh::WindowType::dock,         ewmh::WindowType::toolbar,      ewmh::WindowType::menu,
    ewmh::WindowType::utility,      ewmh::WindowType::splash,       ewmh::WindowType::dropdownMenu,
    ewmh::WindowType::popupMenu,    ewmh::WindowType::tooltip,      ewmh::WindowType::notification,
    ewmh::WindowType::combo,        ewmh::WindowType::dnd,
};
// 27 atoms less the 13 before kTypeNormal leaves 14 types. This catches a missing entry but not
// two that are swapped.
static_assert(std::size(kWindowTypes) == kAtomCount - kTypeNormal);

// Windows are read front to back in batches that grow, so that a qualifying
// window near the top costs a few requests; a batch's requests stay far below
// a socket's buffer, so that sending never blocks on a server that stopped reading.
constexpr std::size_t kFirstBatch = 4, kBatchGrowth = 4, kLargestBatch = 256;
// Root child, frame, wrapper: deep enough for the reparenting window managers.
constexpr int kFrameDepth = 3;
// A window below the first level with more children than this is not searched further, which keeps
// an application's own large widget tree from being walked.
constexpr std::uint32_t kFrameChildrenSearched = 8;  // below the first level
// Property lengths are counted in 4-byte units, so this admits about a million window ids, or 4
// MiB.
constexpr std::uint32_t kLongListWords = 1u << 20;
constexpr std::uint32_t kSourcePager = 2;  // _NET_ACTIVE_WINDOW from a tool acting for the user
// The _NET_WM_DESKTOP value of a window shown on all desktops.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;

// Reads a property as 32-bit values. A null reply, a missing property and one of another format
// all give an empty list, so callers need no separate checks.
std::vector<std::uint32_t> words(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* first = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The reply's length is in bytes, hence the division. The values are copied out, so the reply
    // may be freed straight after, as callers that pass a temporary rely on.
    return {first, first + xcb_get_property_value_length(reply) / 4};
}
std::optional<std::uint32_t> firstWord(const xcb_get_property_reply_t* reply) {
    const auto values = words(reply);
    if (values.empty()) return std::nullopt;
    return values.front();
}

}  // namespace

// The state behind XcbDesktop: the connection, the snapshot and what has been read of each window.
// Its methods run on one thread of control and share `failed`, which once set makes later waits
// return at once.
struct XcbDesktop::Connection {
    explicit Connection(const MonotonicClock::time_point& limit) : limit(limit) {}
    // Also runs for a connection whose open() failed halfway, where `xcb` may still be null.
    ~Connection() {
        if (xcb) xcb_disconnect(xcb);
    }

    // A reference to the desktop's own limit, not a copy, so that setWaitLimit also takes effect
    // on a connection already open.
    const MonotonicClock::time_point& limit;
    xcb_connection_t* xcb = nullptr;
    int fd = -1;
    int screenNumber = 0;
    xcb_window_t root = XCB_NONE;
    // The bits of a resource id that a client chooses itself; the remaining bits tell which client
    // it is.
    std::uint32_t resourceIdMask = 0;
    std::array<xcb_atom_t, kAtomCount> atoms{};
    bool failed = false;  // the server stopped answering in time, or the connection broke
    // Stays set until waitForFocusChange consumes it, so a change noticed while waiting for
    // something else is not lost.
    bool focusChanged = false;
    xcb_window_t clock = XCB_NONE;  // our own unmapped window, for a server timestamp
    // Holds the first timestamp received; later ones are ignored.
    std::optional<xcb_timestamp_t> serverTime;

    // The snapshot.
    bool managed = false;
    // The client that owns the window manager's check window, handed to ewmh::frontWindow.
    std::optional<std::uint32_t> managerClient;
    std::optional<std::uint32_t> currentDesktop;
    // Sent along with an activation request as the window that was active before it.
    xcb_window_t activeAtStart = XCB_NONE;
    std::vector<xcb_window_t> rootChildren;  // top first
    // Index of the first root child not yet taken; it only moves forward.
    std::size_t nextRoot = 0;
    std::vector<xcb_window_t> clients;  // _NET_CLIENT_LIST_STACKING, front first
    // `clientSet` answers "is this a managed client"; `delivered` keeps a client from being listed
    // twice, once by its frame and again as a leftover.
    std::unordered_set<xcb_window_t> clientSet, delivered;
    bool leftoversRead = false;
    std::size_t batch = kFirstBatch;
    // Empty optional means the server gave no answer at all; a filled map without an entry means
    // that one client has no known pid.
    std::optional<std::unordered_map<std::uint32_t, std::int32_t>> serverPids;  // by client, when X-Res answers
    // Each window is described at most once and not refreshed, so listing and policies judge it by
    // the same values.
    std::unordered_map<xcb_window_t, ewmh::TopLevelWindow> described;
    // Windows whose batch has been read but which nextWindow has not handed out yet.
    std::deque<xcb_window_t> ready;
    std::unordered_map<std::int32_t, ActivationPolicy> policies;

    // --- bounded waiting -------------------------------------------------

    void handle(const xcb_generic_event_t& event) {
        // The top bit marks an event another client sent; without the mask such an event, say 0x89
        // for a focus-in of 9, would match no case.
        switch (event.response_type & 0x7F) {
            case XCB_FOCUS_IN:
            case XCB_FOCUS_OUT:
                focusChanged = true;
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                if (notify.window == clock && !serverTime) serverTime = notify.time;
                break;
            }
            default:
                break;
        }
    }
    // Takes events already queued or readable without ever blocking. Events read from the socket
    // while a reply was awaited are found here too.
    void drainEvents() {
        while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(xcb)}) handle(*event);
    }

    // Waits until the connection has something to read or `until` passes.
    bool waitReadable(MonotonicClock::time_point until) {
        // Rounded up, so that 0.4 ms left becomes a wait of 1 ms instead of counting as time
        // passed.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - MonotonicClock::now()).count();
        if (left <= 0) return false;
        pollfd descriptor{fd, POLLIN, 0};
        // A poll that times out or is interrupted still counts as true: the caller looks once more
        // at what it waits for, and the next call finds no time left or waits for the remainder.
        return poll(&descriptor, 1, int(left)) >= 0 || errno == EINTR;
    }

    // The reply to `sequence`, or null for an X error; once the limit passes
    // or the connection breaks, null for this and every later wait.
    void* awaitReply(unsigned int sequence) {
        if (failed) return nullptr;
        // Requests sit in xcb's buffer until flushed; without this the wait could be for an answer
        // to something never sent.
        xcb_flush(xcb);
        for (;;) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            // Also true when the server answered with an error. `reply` is then null but `failed`
            // stays false, so a window destroyed meanwhile spoils just its own query.
            if (xcb_poll_for_reply(xcb, sequence, &reply, &error)) {
                std::free(error);
                return reply;
            }
            // Reached when no answer has arrived yet. Setting `failed` here keeps a stalled server
            // from costing a fresh wait for each outstanding request.
            if (xcb_connection_has_error(xcb) || !waitReadable(limit)) {
                failed = true;
                return nullptr;
            }
        }
    }
    // The cast is unchecked: the caller must name the reply type that belongs to the cookie.
    template <typename T, typename Cookie>
    Reply<T> await(Cookie cookie) {
        return Reply<T>(static_cast<T*>(awaitReply(cookie.sequence)));
    }
    Reply<xcb_get_property_reply_t> awaitProperty(xcb_get_property_cookie_t cookie) {
        return await<xcb_get_property_reply_t>(cookie);
    }
    // Sends the request without waiting. `length` is in 4-byte units, so the default fetches one
    // value. A property stored under another type comes back without data and reads as absent.
    xcb_get_property_cookie_t askProperty(xcb_window_t window, Atom atom, xcb_atom_t type, std::uint32_t length = 1) {
        return xcb_get_property(xcb, 0, window, atoms[atom], type, 0, length);
    }

    // --- connecting --------------------------------------------------------

    // One round trip: the atoms, X-Resource's presence, the root's children,
    // and the server timestamp that the activation request carries.
    bool open() {
        xcb = connectBefore(limit, &screenNumber);
        if (!xcb) return false;
        fd = xcb_get_file_descriptor(xcb);
        const xcb_setup_t* setup = xcb_get_setup(xcb);
        resourceIdMask = setup->resource_id_mask;
        auto screens = xcb_setup_roots_iterator(setup);
        // Steps to the screen DISPLAY names; a number beyond the server's screens runs out of
        // entries and fails the open.
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) return false;
        root = screens.data->root;

        // Sent ahead so that asking for the extension data later finds the answer there instead of
        // blocking without a limit.
        xcb_prefetch_extension_data(xcb, &xcb_res_id);
        std::array<xcb_intern_atom_cookie_t, kAtomCount> atomCookies;
        // All names go out before the first reply is read; asking one by one would cost 27 round
        // trips.
        for (std::size_t i = 0; i < kAtomCount; ++i)
            atomCookies[i] = xcb_intern_atom(xcb, 0, std::strlen(kAtomNames[i]), kAtomNames[i]);
        const auto treeCookie = xcb_query_tree(xcb, root);
        startServerClock();

        for (std::size_t i = 0; i < kAtomCount; ++i) {
            const auto atom = await<xcb_intern_atom_reply_t>(atomCookies[i]);
            // Interning creates an atom that doesn't exist yet, so a missing reply means trouble
            // with the server, not an unknown name.
            if (!atom) return false;
            atoms[i] = atom->atom;
        }
        const auto tree = await<xcb_query_tree_reply_t>(treeCookie);
        if (!tree) return false;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        rootChildren.assign(children, children + xcb_query_tree_children_length(tree.get()));
        // The server lists children bottom to top; the rest of the code expects the front window
        // first.
        std::reverse(rootChildren.begin(), rootChildren.end());
        return !failed;
    }

    // Touching a property of our own window makes the server send its time.
    void startServerClock() {
        clock = xcb_generate_id(xcb);
        // The values must stand in the order of their mask bits, override-redirect before the
        // event mask, whatever order the flags are written in below.
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};  // override-redirect, events
        // Never mapped, so nothing appears on screen.
        xcb_create_window(xcb, XCB_COPY_FROM_PARENT, clock, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        // Appending zero bytes changes nothing yet still raises the property event that carries
        // the time.
        xcb_change_property(xcb, XCB_PROP_MODE_APPEND, clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    }
    xcb_timestamp_t serverTimestamp() {
        while (!serverTime && !failed) {
            // Draining comes before waiting: the event may already have been read into xcb's queue
            // along with an earlier reply, and the socket would then stay silent.
            drainEvents();
            if (serverTime) break;
            xcb_flush(xcb);
            if (xcb_connection_has_error(xcb) || !waitReadable(limit)) failed = true;
        }
        // After a failure the request falls back to the server's notion of "now".
        return serverTime.value_or(XCB_CURRENT_TIME);
    }

    // --- the snapshot --------------------------------------------------------

    bool takeSnapshot() {
        // Answered already: its reply came before the atoms'.
        const xcb_query_extension_reply_t* resource = xcb_get_extension_data(xcb, &xcb_res_id);
        // These requests go out together and are answered in one round trip; the check window's
        // own property below needs a second one, since its id is known only from the first.
        const auto checkCookie = askProperty(root, kSupportingWmCheck, XCB_ATOM_WINDOW);
        const auto stackingCookie = askProperty(root, kClientListStacking, XCB_ATOM_WINDOW, kLongListWords);
        const auto desktopCookie = askProperty(root, kCurrentDesktop, XCB_ATOM_CARDINAL);
        const auto activeCookie = askProperty(root, kActiveWindow, XCB_ATOM_WINDOW);
        std::optional<xcb_res_query_client_ids_cookie_t> idsCookie;
        if (resource && resource->present) {
            // Every client's pid in one request; X-Resource before 1.2 answers with an error.
            const xcb_res_client_id_spec_t everyClient{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            idsCookie = xcb_res_query_client_ids(xcb, 1, &everyClient);
        }

        // An EWMH window manager names a check window that names itself.
        const auto check = firstWord(awaitProperty(checkCookie).get());
        std::optional<xcb_get_property_cookie_t> selfCookie;
        // Sent before the other replies are collected, so that its round trip overlaps with
        // reading them.
        if (check) selfCookie = askProperty(*check, kSupportingWmCheck, XCB_ATOM_WINDOW);

        const auto stacking = awaitProperty(stackingCookie);
        currentDesktop = firstWord(awaitProperty(desktopCookie).get());
        activeAtStart = firstWord(awaitProperty(activeCookie).get()).value_or(XCB_NONE);
        if (idsCookie) readServerPids(*idsCookie);
        // A check property left on the root by a window manager that has gone names a window that
        // no longer exists; its self-check then reads as empty, which doesn't equal `check`.
        managed = selfCookie && firstWord(awaitProperty(*selfCookie).get()) == check;
        // Tested after the last reply, because a timeout makes properties look absent and would
        // pass for a desktop without a window manager.
        if (failed) return false;

        if (managed) {
            managerClient = ewmh::clientOf(*check, resourceIdMask);
            clients = words(stacking.get());
            // The property lists windows bottom to top.
            std::reverse(clients.begin(), clients.end());
            clientSet.insert(clients.begin(), clients.end());
        }
        return true;
    }

    // Fills the table of pids by client. If the query is answered with an error the table stays
    // unset, and describe() then asks each window for _NET_WM_PID instead.
    void readServerPids(xcb_res_query_client_ids_cookie_t cookie) {
        const auto reply = await<xcb_res_query_client_ids_reply_t>(cookie);
        if (!reply) return;
        auto& pids = serverPids.emplace();
        for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
             xcb_res_client_id_value_next(&ids)) {
            // An entry of another kind, or one without a value, is skipped; reading its value
            // would go past the data.
            if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                xcb_res_client_id_value_value_length(ids.data) >= 1)
                pids[ids.data->spec.client] = std::int32_t(*xcb_res_client_id_value_value(ids.data));
        }
    }

    // The window's creator is found by reducing the window id to its client, the key of the table.
    // Empty both when there is no table and when the client isn't in it.
    std::optional<std::int32_t> serverPidOf(xcb_window_t window) const {
        if (!serverPids) return std::nullopt;
        const auto found = serverPids->find(ewmh::clientOf(window, resourceIdMask));
        if (found == serverPids->end()) return std::nullopt;
        return found->second;
    }

    // A client may list several types, the preferred one first, so the outer loop runs over the
    // client's list and the inner one over ours. A list with no known type counts as normal.
    ewmh::WindowType typeOf(const std::vector<std::uint32_t>& types) const {
        // The first type this program knows, in the client's order of preference.
        for (const std::uint32_t type : types)
            for (std::size_t i = 0; i < std::size(kWindowTypes); ++i)
                if (type == atoms[kTypeNormal + i]) return kWindowTypes[i];
        return ewmh::WindowType::normal;
    }

    // Only ever switches flags on; states not listed keep the window's defaults.
    void applyStates(const std::vector<std::uint32_t>& states, ewmh::TopLevelWindow& window) const {
        for (const std::uint32_t state : states) {
            if (state == atoms[kStateHidden]) window.hidden = true;
            if (state == atoms[kStateAbove]) window.above = true;
            if (state == atoms[kStateBelow]) window.below = true;
            if (state == atoms[kStateSkipTaskbar]) window.skipTaskbar = true;
        }
    }

    // Reads what the rules need of each window not described yet, a batch
    // of requests at a time, each batch in one round trip.
    void describe(const std::vector<xcb_window_t>& windows) {
        // The outstanding requests for one window. They are awaited in the order they were sent.
        struct Cookies {
            xcb_window_t id;
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t type, state, desktop, opacity;
            std::optional<xcb_get_property_cookie_t> claimedPid;
        };
        // Windows known from an earlier batch or from a policy query cost no further request.
        std::vector<xcb_window_t> wanted;
        for (const xcb_window_t id : windows)
            if (!described.count(id)) wanted.push_back(id);
        // With 300 wanted windows this makes two rounds, of 256 and 44.
        for (std::size_t start = 0; start < wanted.size() && !failed; start += kLargestBatch) {
            std::vector<Cookies> cookies;
            for (std::size_t i = start; i < std::min(wanted.size(), start + kLargestBatch); ++i) {
                const xcb_window_t id = wanted[i];
                cookies.push_back({id, xcb_get_window_attributes(xcb, id),
                                   askProperty(id, kWindowType, XCB_ATOM_ATOM, 32),
                                   askProperty(id, kWmState, XCB_ATOM_ATOM, 32),
                                   askProperty(id, kWmDesktop, XCB_ATOM_CARDINAL),
                                   askProperty(id, kWindowOpacity, XCB_ATOM_CARDINAL), std::nullopt});
                // The window's own claim is asked for only where the server has no pid for its
                // client, which saves a request per window in the usual case.
                if (!serverPidOf(id)) cookies.back().claimedPid = askProperty(id, kWmPid, XCB_ATOM_CARDINAL);
            }
            for (const Cookies& c : cookies) {
                ewmh::TopLevelWindow window;
                window.id = c.id;
                const auto attributes = await<xcb_get_window_attributes_reply_t>(c.attributes);
                // A window destroyed since it was listed has no attributes; it is still described,
                // as not viewable.
                window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
                window.overrideRedirect = attributes && attributes->override_redirect;
                if (const auto types = words(awaitProperty(c.type).get()); !types.empty())
                    window.type = typeOf(types);
                applyStates(words(awaitProperty(c.state).get()), window);
                const auto desktop = firstWord(awaitProperty(c.desktop).get());
                // Unless both desktop numbers are known, the window keeps its default for
                // onCurrentDesktop.
                if (desktop && currentDesktop)
                    window.onCurrentDesktop = *desktop == *currentDesktop || *desktop == kAllDesktops;
                window.opacity = firstWord(awaitProperty(c.opacity).get());
                const auto claimed = c.claimedPid ? firstWord(awaitProperty(*c.claimedPid).get()) : std::nullopt;
                // Both sources are handed over and ewmh::ownerPid decides; `claimed` is empty if
                // the server already named a pid.
                window.pid = ewmh::ownerPid(serverPidOf(c.id), claimed);
                if (failed) return;  // a window read only in part is not described
                described.emplace(c.id, window);
            }
        }
    }

    // The clients that `tops` (children of the root, top first) hold, top
    // first: each top-level window is a client itself or the frame of some,
    // searched downwards level by level, one round trip a level.
    std::vector<xcb_window_t> clientsIn(const std::vector<xcb_window_t>& tops) {
        // Finds are kept per top-level window, because the search goes level by level across all
        // of them; joining the lists at the end restores the stacking order.
        std::vector<std::vector<xcb_window_t>> held(tops.size());
        std::vector<std::pair<std::size_t, xcb_window_t>> level;
        for (std::size_t i = 0; i < tops.size(); ++i) {
            // A client that sits directly under the root has no frame to search.
            if (clientSet.count(tops[i]))
                held[i].push_back(tops[i]);
            else
                level.push_back({i, tops[i]});
        }
        // Each pass covers one level of all remaining tops. It ends early once each top has its
        // clients or has no children left to search.
        for (int depth = 0; depth < kFrameDepth && !level.empty() && !failed; ++depth) {
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (const auto& [top, window] : level) cookies.push_back(xcb_query_tree(xcb, window));
            std::vector<std::pair<std::size_t, xcb_window_t>> deeper;
            for (std::size_t k = 0; k < level.size(); ++k) {
                const auto tree = await<xcb_query_tree_reply_t>(cookies[k]);
                // The window went away between two levels, so its branch is dropped.
                if (!tree) continue;
                const xcb_window_t* children = xcb_query_tree_children(tree.get());
                const int count = xcb_query_tree_children_length(tree.get());
                const std::size_t top = level[k].first;
                // Walked backwards, as children are listed bottom to top. All clients at this
                // level are taken, so a frame holding several delivers each of them.
                for (int c = count - 1; c >= 0; --c)
                    if (clientSet.count(children[c])) held[top].push_back(children[c]);
                // The top-level window's children are always followed, however many; deeper down,
                // a window with 9 children is passed over and one with 8 is followed.
                if (depth == 0 || std::uint32_t(count) <= kFrameChildrenSearched)
                    for (int c = count - 1; c >= 0; --c) deeper.push_back({top, children[c]});
            }
            level.clear();
            // A top that has yielded a client is searched no further, so the client's own
            // subwindows cost no requests.
            for (const auto& candidate : deeper)
                if (held[candidate.first].empty()) level.push_back(candidate);
        }
        std::vector<xcb_window_t> found;
        for (const auto& clientsOfTop : held)
            for (const xcb_window_t client : clientsOfTop)
                if (delivered.insert(client).second) found.push_back(client);
        return found;
    }

    // Takes the next slice and enlarges the one after it: slices of 4, 16, 64 and then 256, ending
    // at 4, 20, 84 and 340. Returns an empty list once all children are taken.
    std::vector<xcb_window_t> nextRootChildren() {
        const std::size_t end = std::min(rootChildren.size(), nextRoot + batch);
        std::vector<xcb_window_t> tops(rootChildren.begin() + long(nextRoot), rootChildren.begin() + long(end));
        nextRoot = end;
        batch = std::min(batch * kBatchGrowth, kLargestBatch);
        return tops;
    }

    // Reads the next batch of windows into `ready`; false at the end.
    bool readBatch() {
        // Without a window manager there are no frames or client list, so the root's children are
        // the windows themselves.
        if (!managed) {
            const auto tops = nextRootChildren();
            if (tops.empty()) return false;
            describe(tops);
            ready.insert(ready.end(), tops.begin(), tops.end());
            return true;
        }
        if (nextRoot < rootChildren.size()) {
            // May find no client at all, for instance if the slice holds just menus and tooltips.
            // The result is still true, as it tells that there may be more to read, not that
            // `ready` has grown.
            const auto found = clientsIn(nextRootChildren());
            describe(found);
            ready.insert(ready.end(), found.begin(), found.end());
            return true;
        }
        if (leftoversRead) return false;
        // Managed windows under no frame that was found, in the window manager's order.
        leftoversRead = true;
        std::vector<xcb_window_t> leftovers;
        // Walks the stacking list front first; `delivered` leaves out those that a frame has
        // already yielded.
        for (const xcb_window_t client : clients)
            if (delivered.insert(client).second) leftovers.push_back(client);
        describe(leftovers);
        ready.insert(ready.end(), leftovers.begin(), leftovers.end());
        return true;
    }

    // Hands out queued windows first and reads another batch only when the queue is empty, so a
    // caller that stops early spares the server the rest.
    std::optional<ListedWindow> nextWindow() {
        for (;;) {
            if (failed) return std::nullopt;  // nothing behind a window that could not be read
            while (!ready.empty()) {
                const xcb_window_t id = ready.front();
                ready.pop_front();
                const auto found = described.find(id);
                if (found == described.end()) continue;
                // Without a window manager only mapped windows count as the desktop's.
                if (!managed && !found->second.viewable) continue;
                // ewmh::windowInfo may give nothing for a window, which is then passed over
                // silently.
                if (auto info = ewmh::windowInfo(found->second)) return ListedWindow{std::move(*info), id};
            }
            if (!readBatch()) return std::nullopt;
        }
    }

    ActivationPolicy policyOf(std::int32_t pid) {
        // The answer for a pid is settled once and does not follow windows opened later.
        if (const auto known = policies.find(pid); known != policies.end()) return known->second;
        // The windows that may be the process's: its clients', and those whose client the server has no pid for.
        std::vector<xcb_window_t> candidates;
        // Looks at the whole list, not just the part nextWindow has reached, since a process's
        // telling window may lie far back.
        for (const xcb_window_t window : managed ? clients : rootChildren) {
            const auto serverPid = serverPidOf(window);
            // A window whose client has another known pid is ruled out without a request.
            if (!serverPid || *serverPid == pid) candidates.push_back(window);
        }
        describe(candidates);
        // Returned without being stored, because the windows were not all read and the answer is
        // no finding about the process.
        if (failed) return ActivationPolicy::prohibited;
        std::vector<ewmh::TopLevelWindow> owned;
        for (const xcb_window_t window : candidates) {
            const auto found = described.find(window);
            // The pid is checked again here: for windows the server couldn't place, it is known
            // only after describe().
            if (found != described.end() && found->second.pid == pid && (managed || found->second.viewable))
                owned.push_back(found->second);
        }
        return policies[pid] = ewmh::activationPolicyOf(pid, owned);
    }

    // --- activation and the front-most application ---------------------------

    bool activate(xcb_window_t window) {
        if (failed) return false;
        // Selected before the request, so that the switch cannot come first.
        const std::uint32_t events = XCB_EVENT_MASK_FOCUS_CHANGE;
        // One connection's requests are carried out in order, so the focus event is already
        // selected when the switch happens. This sets the mask of our client alone and leaves
        // other clients' selections as they are.
        xcb_change_window_attributes(xcb, window, XCB_CW_EVENT_MASK, &events);
        // A real server time, not "now", lets the request be ordered against the user's own input.
        // It may wait for the server until the limit.
        const xcb_timestamp_t time = serverTimestamp();
        if (managed) {
            // With a window manager present the switch is requested of it rather than made here,
            // and it may refuse.
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = atoms[kActiveWindow];
            message.data.data32[0] = kSourcePager;
            message.data.data32[1] = time;
            message.data.data32[2] = activeAtStart;
            // Goes to the root with the masks a window manager selects there, so the message
            // reaches it although `window` belongs to another client.
            xcb_send_event(xcb, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        } else {
            // With nobody to ask, the window is raised and focused directly. Should it stop being
            // viewable, the focus falls back to its parent.
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(xcb, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_set_input_focus(xcb, XCB_INPUT_FOCUS_PARENT, window, time);
        }
        // True means the request was sent, not that the window came forward; frontmostOwner tells
        // that.
        return xcb_flush(xcb) > 0;
    }

    // Goes from cheap to costly: the snapshot's table, then a description already read, and only
    // then new requests to the server.
    std::optional<std::int32_t> pidOf(xcb_window_t window) {
        if (const auto pid = serverPidOf(window)) return pid;
        if (const auto found = described.find(window); found != described.end() && found->second.pid)
            return found->second.pid;
        // A client that connected after the snapshot.
        std::optional<xcb_res_query_client_ids_cookie_t> idsCookie;
        const xcb_query_extension_reply_t* resource = xcb_get_extension_data(xcb, &xcb_res_id);
        if (resource && resource->present) {
            const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            // Any resource id names its client here, so the window's own id will do.
            idsCookie = xcb_res_query_client_ids(xcb, 1, &spec);
        }
        // Asked for alongside the server's answer instead of after it, to keep this to one round
        // trip.
        const auto claimedCookie = askProperty(window, kWmPid, XCB_ATOM_CARDINAL);
        std::optional<std::int32_t> fromServer;
        if (idsCookie) {
            if (const auto reply = await<xcb_res_query_client_ids_reply_t>(*idsCookie)) {
                // Stops at the first entry that carries a value.
                for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem && !fromServer;
                     xcb_res_client_id_value_next(&ids))
                    if (xcb_res_client_id_value_value_length(ids.data) >= 1)
                        fromServer = std::int32_t(*xcb_res_client_id_value_value(ids.data));
            }
        }
        return ewmh::ownerPid(fromServer, firstWord(awaitProperty(claimedCookie).get()));
    }

    std::optional<std::int32_t> frontmostOwner() {
        if (failed) return std::nullopt;
        // Asked anew on each call, unlike the snapshot, because the caller wants to see a change.
        const auto focusCookie = xcb_get_input_focus(xcb);
        std::optional<xcb_get_property_cookie_t> activeCookie;
        if (managed) activeCookie = askProperty(root, kActiveWindow, XCB_ATOM_WINDOW);
        const auto focus = await<xcb_get_input_focus_reply_t>(focusCookie);
        const auto active = activeCookie ? firstWord(awaitProperty(*activeCookie).get()) : std::nullopt;
        // Without the focus no front window is worked out, even if the active window could be
        // read.
        if (!focus || failed) return std::nullopt;
        const auto window = ewmh::frontWindow({focus->focus, root, active, managerClient, resourceIdMask});
        if (!window) return std::nullopt;
        return pidOf(*window);
    }

    void waitForFocusChange(MonotonicClock::time_point date) {
        for (;;) {
            // A focus event may already sit in xcb's queue, read along with an earlier reply, so
            // the queue is checked before the socket.
            drainEvents();
            if (focusChanged) {
                // Consumed here, so several changes seen together end a single wait.
                focusChanged = false;
                return;
            }
            xcb_flush(xcb);
            // Reaching `date` is the normal end of one slice of waiting, so unlike in awaitReply
            // it does not mark the connection as failed.
            if (xcb_connection_has_error(xcb) || !waitReadable(date)) return;
        }
    }
};

// Defined here, where Connection is a complete type; the owning pointer can't destroy it in a file
// that sees just its declaration.
XcbDesktop::XcbDesktop() = default;
XcbDesktop::~XcbDesktop() = default;

// Applies at once to a connection already open, which refers to this member.
void XcbDesktop::setWaitLimit(MonotonicClock::time_point limit) {
    limit_ = limit;
}

// Opens the connection on the first call and never tries again, so an unreachable server costs its
// wait once. Null if the open failed or the connection has broken since; each public method then
// falls back to its own empty answer.
XcbDesktop::Connection* XcbDesktop::connection() {
    if (!tried_) {
        tried_ = true;
        // The new connection is kept only if open() succeeds; otherwise it is destroyed here,
        // which disconnects it.
        auto opened = std::make_unique<Connection>(limit_);
        if (opened->open()) connection_ = std::move(opened);
    }
    if (connection_ && (connection_->failed || xcb_connection_has_error(connection_->xcb))) return nullptr;
    return connection_.get();
}

// Must come before nextWindow: until it has run, the desktop looks as if it had no window manager
// and no clients.
bool XcbDesktop::beginSnapshot() {
    Connection* c = connection();
    return c && c->takeSnapshot();
}

std::optional<ListedWindow> XcbDesktop::nextWindow() {
    Connection* c = connection();
    return c ? c->nextWindow() : std::nullopt;
}

// With no server to ask, a process is reported as one that can't be activated.
ActivationPolicy XcbDesktop::activationPolicyOf(std::int32_t pid) {
    Connection* c = connection();
    return c ? c->policyOf(pid) : ActivationPolicy::prohibited;
}

bool XcbDesktop::activate(std::uint32_t window) {
    Connection* c = connection();
    return c && c->activate(window);
}

std::optional<std::int32_t> XcbDesktop::frontmostOwner() {
    Connection* c = connection();
    return c ? c->frontmostOwner() : std::nullopt;
}

void XcbDesktop::waitForFocusChange(MonotonicClock::time_point date) {
    if (Connection* c = connection()) {
        c->waitForFocusChange(date);
        return;
    }
    // No connection to serve: the slice is a plain pause.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(date - MonotonicClock::now()).count();
    // Polling no descriptors merely sleeps. Returning at once instead would make a caller that
    // waits in slices spin.
    if (left > 0) poll(nullptr, 0, int(left));
}

}  // namespace platform
