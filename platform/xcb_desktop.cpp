#include "xcb_desktop.h"

#include <poll.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

template <typename T>
struct FreeDeleter {
    void operator()(T* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter<T>>;

// Atoms xcb-ewmh does not intern for us.
constexpr const char* kOpacityAtomName = "_NET_WM_WINDOW_OPACITY";

}  // namespace

struct XcbDesktop::Connection {
    xcb_connection_t* xcb = nullptr;
    int screenNumber = 0;
    xcb_window_t root = XCB_NONE;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    xcb_atom_t opacity = XCB_NONE;
    bool hasClientPids = false;     // X Resource extension 1.2 or later
    xcb_window_t clock = XCB_NONE;  // our own unmapped window, for server timestamps

    ~Connection() {
        if (ewmhReady) xcb_ewmh_connection_wipe(&ewmh);
        if (xcb) xcb_disconnect(xcb);
    }

    bool open() {
        xcb = xcb_connect(nullptr, &screenNumber);
        if (!xcb || xcb_connection_has_error(xcb)) return false;
        const xcb_setup_t* setup = xcb_get_setup(xcb);
        auto screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
        if (!screens.rem) return false;
        root = screens.data->root;

        xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(xcb, &ewmh);
        const auto opacityCookie = xcb_intern_atom(xcb, 0, std::strlen(kOpacityAtomName), kOpacityAtomName);
        const xcb_query_extension_reply_t* res = xcb_get_extension_data(xcb, &xcb_res_id);
        const bool resPresent = res && res->present;
        const auto resVersionCookie = resPresent ? xcb_res_query_version(xcb, 1, 2) : xcb_res_query_version_cookie_t{};

        ewmhReady = xcb_ewmh_init_atoms_replies(&ewmh, ewmhCookies, nullptr) == 1;
        if (Reply<xcb_intern_atom_reply_t> atom{xcb_intern_atom_reply(xcb, opacityCookie, nullptr)})
            opacity = atom->atom;
        if (resPresent) {
            Reply<xcb_res_query_version_reply_t> version{xcb_res_query_version_reply(xcb, resVersionCookie, nullptr)};
            hasClientPids =
                version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
        }
        return ewmhReady && !xcb_connection_has_error(xcb);
    }

    // An EWMH window manager names a check window that names itself.
    bool hasWindowManager() {
        xcb_window_t check = XCB_NONE, self = XCB_NONE;
        if (!xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, root), &check,
                                                    nullptr))
            return false;
        return xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, check), &self,
                                                      nullptr) &&
               self == check;
    }

    std::vector<xcb_window_t> rootChildrenBottomToTop() {
        std::vector<xcb_window_t> children;
        Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(xcb, xcb_query_tree(xcb, root), nullptr)};
        if (tree) {
            const xcb_window_t* first = xcb_query_tree_children(tree.get());
            children.assign(first, first + xcb_query_tree_children_length(tree.get()));
        }
        return children;
    }

    // For each window, the child of the root that holds it: its frame under a
    // reparenting window manager. Asked level by level, one round trip each.
    std::vector<xcb_window_t> topLevelAncestors(const std::vector<xcb_window_t>& windows) {
        constexpr int kMaxDepth = 8;
        std::vector<xcb_window_t> current = windows, ancestors(windows.size(), XCB_NONE);
        std::vector<std::size_t> pending(windows.size());
        for (std::size_t i = 0; i < pending.size(); ++i) pending[i] = i;
        for (int depth = 0; depth < kMaxDepth && !pending.empty(); ++depth) {
            std::vector<xcb_query_tree_cookie_t> cookies;
            for (const std::size_t i : pending) cookies.push_back(xcb_query_tree(xcb, current[i]));
            std::vector<std::size_t> next;
            for (std::size_t k = 0; k < pending.size(); ++k) {
                const std::size_t i = pending[k];
                Reply<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(xcb, cookies[k], nullptr)};
                if (!tree) continue;
                if (tree->parent == root) {
                    ancestors[i] = current[i];
                } else {
                    current[i] = tree->parent;
                    next.push_back(i);
                }
            }
            pending = std::move(next);
        }
        return ancestors;
    }

    // Managed windows front to back. The order is the X server's own stacking
    // of their frames: some window managers (fluxbox) leave
    // _NET_CLIENT_LIST_STACKING stale after a raise; it still breaks ties.
    std::vector<xcb_window_t> managedFrontToBack() {
        std::vector<xcb_window_t> clients;
        xcb_ewmh_get_windows_reply_t list{};
        if (xcb_ewmh_get_client_list_stacking_reply(&ewmh, xcb_ewmh_get_client_list_stacking(&ewmh, screenNumber),
                                                    &list, nullptr)) {
            clients.assign(list.windows, list.windows + list.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&list);
        }
        std::reverse(clients.begin(), clients.end());

        const auto children = rootChildrenBottomToTop();
        const auto ancestors = topLevelAncestors(clients);
        std::vector<std::pair<long, xcb_window_t>> ranked;
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const auto at = std::find(children.begin(), children.end(), ancestors[i]);
            ranked.push_back({at == children.end() ? -1L : long(at - children.begin()), clients[i]});
        }
        std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        std::vector<xcb_window_t> ordered;
        for (const auto& [rank, window] : ranked) ordered.push_back(window);
        return ordered;
    }

    // The pid the X server knows from the client's socket, else the one the client set.
    struct PidCookies {
        xcb_res_query_client_ids_cookie_t fromServer{};
        xcb_get_property_cookie_t fromClient{};
    };
    PidCookies askPid(xcb_window_t window) {
        PidCookies cookies;
        if (hasClientPids) {
            const xcb_res_client_id_spec_t spec{window, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            cookies.fromServer = xcb_res_query_client_ids(xcb, 1, &spec);
        }
        cookies.fromClient = xcb_ewmh_get_wm_pid(&ewmh, window);
        return cookies;
    }
    std::optional<std::int32_t> pidReply(const PidCookies& cookies) {
        std::optional<std::int32_t> pid;
        if (hasClientPids) {
            Reply<xcb_res_query_client_ids_reply_t> reply{
                xcb_res_query_client_ids_reply(xcb, cookies.fromServer, nullptr)};
            if (reply) {
                for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem;
                     xcb_res_client_id_value_next(&ids)) {
                    if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                        xcb_res_client_id_value_value_length(ids.data) >= 1) {
                        pid = std::int32_t(*xcb_res_client_id_value_value(ids.data));
                        break;
                    }
                }
            }
        }
        std::uint32_t claimed = 0;
        const bool hasClaim = xcb_ewmh_get_wm_pid_reply(&ewmh, cookies.fromClient, &claimed, nullptr);
        if (!pid && hasClaim && claimed > 0 && claimed <= 0x7FFFFFFFu) pid = std::int32_t(claimed);
        return pid;
    }

    ewmh::WindowType typeOf(const xcb_ewmh_get_atoms_reply_t& types) {
        const std::pair<xcb_atom_t, ewmh::WindowType> known[] = {
            {ewmh._NET_WM_WINDOW_TYPE_NORMAL, ewmh::WindowType::normal},
            {ewmh._NET_WM_WINDOW_TYPE_DIALOG, ewmh::WindowType::dialog},
            {ewmh._NET_WM_WINDOW_TYPE_DESKTOP, ewmh::WindowType::desktop},
            {ewmh._NET_WM_WINDOW_TYPE_DOCK, ewmh::WindowType::dock},
            {ewmh._NET_WM_WINDOW_TYPE_TOOLBAR, ewmh::WindowType::toolbar},
            {ewmh._NET_WM_WINDOW_TYPE_MENU, ewmh::WindowType::menu},
            {ewmh._NET_WM_WINDOW_TYPE_UTILITY, ewmh::WindowType::utility},
            {ewmh._NET_WM_WINDOW_TYPE_SPLASH, ewmh::WindowType::splash},
            {ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh::WindowType::dropdownMenu},
            {ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU, ewmh::WindowType::popupMenu},
            {ewmh._NET_WM_WINDOW_TYPE_TOOLTIP, ewmh::WindowType::tooltip},
            {ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION, ewmh::WindowType::notification},
            {ewmh._NET_WM_WINDOW_TYPE_COMBO, ewmh::WindowType::combo},
            {ewmh._NET_WM_WINDOW_TYPE_DND, ewmh::WindowType::dnd},
        };
        // The first type this program knows, in the client's order of preference.
        for (std::uint32_t i = 0; i < types.atoms_len; ++i)
            for (const auto& [atom, type] : known)
                if (types.atoms[i] == atom) return type;
        return ewmh::WindowType::normal;
    }

    void applyStates(const xcb_ewmh_get_atoms_reply_t& states, ewmh::TopLevelWindow& window) {
        for (std::uint32_t i = 0; i < states.atoms_len; ++i) {
            const xcb_atom_t state = states.atoms[i];
            if (state == ewmh._NET_WM_STATE_HIDDEN) window.hidden = true;
            if (state == ewmh._NET_WM_STATE_ABOVE) window.above = true;
            if (state == ewmh._NET_WM_STATE_BELOW) window.below = true;
            if (state == ewmh._NET_WM_STATE_SKIP_TASKBAR) window.skipTaskbar = true;
        }
    }

    // All requests go out first and the replies are read after, in one round trip.
    std::vector<ewmh::TopLevelWindow> describe(const std::vector<xcb_window_t>& ids, bool managed) {
        struct Cookies {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t type, state, desktop, opacity;
            PidCookies pid;
        };
        const auto currentDesktopCookie = xcb_ewmh_get_current_desktop(&ewmh, screenNumber);
        std::vector<Cookies> cookies;
        cookies.reserve(ids.size());
        for (const xcb_window_t id : ids) {
            cookies.push_back({xcb_get_window_attributes(xcb, id), xcb_ewmh_get_wm_window_type(&ewmh, id),
                               xcb_ewmh_get_wm_state(&ewmh, id), xcb_ewmh_get_wm_desktop(&ewmh, id),
                               xcb_get_property(xcb, 0, id, opacity, XCB_ATOM_CARDINAL, 0, 1), askPid(id)});
        }
        std::uint32_t currentDesktop = 0;
        const bool knowsDesktop =
            xcb_ewmh_get_current_desktop_reply(&ewmh, currentDesktopCookie, &currentDesktop, nullptr);

        std::vector<ewmh::TopLevelWindow> windows;
        windows.reserve(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ewmh::TopLevelWindow window;
            window.id = ids[i];
            Reply<xcb_get_window_attributes_reply_t> attributes{
                xcb_get_window_attributes_reply(xcb, cookies[i].attributes, nullptr)};
            window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            window.overrideRedirect = attributes && attributes->override_redirect;

            xcb_ewmh_get_atoms_reply_t atoms{};
            if (xcb_ewmh_get_wm_window_type_reply(&ewmh, cookies[i].type, &atoms, nullptr)) {
                window.type = typeOf(atoms);
                xcb_ewmh_get_atoms_reply_wipe(&atoms);
            }
            if (xcb_ewmh_get_wm_state_reply(&ewmh, cookies[i].state, &atoms, nullptr)) {
                applyStates(atoms, window);
                xcb_ewmh_get_atoms_reply_wipe(&atoms);
            }
            std::uint32_t desktop = 0;
            if (xcb_ewmh_get_wm_desktop_reply(&ewmh, cookies[i].desktop, &desktop, nullptr) && knowsDesktop)
                window.onCurrentDesktop = desktop == currentDesktop || desktop == 0xFFFFFFFFu;
            Reply<xcb_get_property_reply_t> opacityReply{xcb_get_property_reply(xcb, cookies[i].opacity, nullptr)};
            if (opacityReply && opacityReply->format == 32 && xcb_get_property_value_length(opacityReply.get()) >= 4)
                window.opacity = *static_cast<const std::uint32_t*>(xcb_get_property_value(opacityReply.get()));
            window.pid = pidReply(cookies[i].pid);
            // Without a window manager only mapped windows count as the desktop's.
            if (managed || window.viewable) windows.push_back(window);
        }
        return windows;
    }

    // A server timestamp: the time of the PropertyNotify that touching our own window causes.
    xcb_timestamp_t serverTime() {
        if (clock == XCB_NONE) {
            clock = xcb_generate_id(xcb);
            const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_create_window(xcb, XCB_COPY_FROM_PARENT, clock, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        }
        xcb_change_property(xcb, XCB_PROP_MODE_APPEND, clock, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(xcb);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < deadline) {
            while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(xcb)}) {
                if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
                    if (notify->window == clock) return notify->time;
                }
            }
            if (xcb_connection_has_error(xcb)) break;
            pollfd descriptor{xcb_get_file_descriptor(xcb), POLLIN, 0};
            poll(&descriptor, 1, 10);
        }
        return XCB_CURRENT_TIME;
    }
};

XcbDesktop::XcbDesktop() = default;
XcbDesktop::~XcbDesktop() = default;

XcbDesktop::Connection* XcbDesktop::connection() {
    if (!tried_) {
        tried_ = true;
        auto opened = std::make_unique<Connection>();
        if (opened->open()) connection_ = std::move(opened);
    }
    if (connection_ && xcb_connection_has_error(connection_->xcb)) connection_.reset();
    return connection_.get();
}

std::vector<ewmh::TopLevelWindow> XcbDesktop::topLevelWindows() {
    Connection* c = connection();
    if (!c) return {};
    if (c->hasWindowManager()) return c->describe(c->managedFrontToBack(), true);
    auto ids = c->rootChildrenBottomToTop();
    std::reverse(ids.begin(), ids.end());
    return c->describe(ids, false);
}

std::optional<std::int32_t> XcbDesktop::activeWindowOwner() {
    Connection* c = connection();
    if (!c) return std::nullopt;
    xcb_window_t active = XCB_NONE;
    if (c->hasWindowManager()) {
        if (!xcb_ewmh_get_active_window_reply(&c->ewmh, xcb_ewmh_get_active_window(&c->ewmh, c->screenNumber), &active,
                                              nullptr))
            return std::nullopt;
    } else {
        Reply<xcb_get_input_focus_reply_t> focus{
            xcb_get_input_focus_reply(c->xcb, xcb_get_input_focus(c->xcb), nullptr)};
        if (!focus || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == c->root) return std::nullopt;
        active = focus->focus;
    }
    if (active == XCB_NONE) return std::nullopt;
    return c->pidReply(c->askPid(active));
}

void XcbDesktop::activate(std::uint32_t window) {
    Connection* c = connection();
    if (!c) return;
    const xcb_timestamp_t time = c->serverTime();
    if (c->hasWindowManager()) {
        xcb_window_t current = XCB_NONE;
        xcb_ewmh_get_active_window_reply(&c->ewmh, xcb_ewmh_get_active_window(&c->ewmh, c->screenNumber), &current,
                                         nullptr);
        xcb_ewmh_request_change_active_window(&c->ewmh, c->screenNumber, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                              time, current);
    } else {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c->xcb, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c->xcb, XCB_INPUT_FOCUS_PARENT, window, time);
    }
    xcb_flush(c->xcb);
}

bool XcbDesktop::waitForEvents(int timeoutMs) {
    Connection* c = connection();
    if (!c) return false;
    pollfd descriptor{xcb_get_file_descriptor(c->xcb), POLLIN, 0};
    poll(&descriptor, 1, timeoutMs);
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(c->xcb)}) {
    }
    return true;
}

}  // namespace platform
