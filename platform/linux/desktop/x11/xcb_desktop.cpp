// SPDX-License-Identifier: MIT
#include "xcb_desktop.h"

#include <algorithm>
#include <array>

#include "posix_poll.h"
#include "xcb_link.h"
#include "xcb_window_snapshot.h"
#include "xcb_xwayland_check.h"

namespace platform {
namespace {

constexpr std::uint32_t kSourcePager = 2;  // _NET_ACTIVE_WINDOW from a tool acting for the user
// The root's property changes would tell when the active window changes, but
// selecting them makes the X server walk every window; after the focus has
// arrived, looking again soon is cheaper: about a round trip's time at
// first (a window manager announces within a millisecond or two), twice as
// long at each look after, so that one that never announces is not asked
// ever faster.
constexpr std::chrono::microseconds kFirstAnnouncementRecheck{40};

// The snapshot and the activation use every atom: asked once, at once.
constexpr auto kEveryAtom = [] {
    std::array<Atom, kAtomCount> atoms{};
    for (std::size_t i = 0; i < kAtomCount; ++i) atoms[i] = Atom(i);
    return atoms;
}();

// The snapshot's windows, while the X server answers.
class XcbWindowCursor final : public WindowCursor {
public:
    XcbWindowCursor(const XcbLink& link, XcbWindowSnapshot& snapshot) : link_(link), snapshot_(snapshot) {}
    std::optional<ListedWindow> next() override { return link_.failed() ? std::nullopt : snapshot_.next(); }

private:
    const XcbLink& link_;
    XcbWindowSnapshot& snapshot_;
};

// One connection to the X server, and the questions focusback asks of it,
// all answered from one snapshot of the desktop taken per run; only the
// front-most application is read afresh. No wait passes the run's limit;
// once the X server has failed, every answer reads as "nothing there".
struct XcbDesktop final : DesktopSession {
    XcbDesktop(std::unique_ptr<MonotonicClock::time_point> waitLimit, std::unique_ptr<XcbLink> opened)
        : limit(std::move(waitLimit)), link(std::move(opened)), snapshot(*link) {}

    std::unique_ptr<MonotonicClock::time_point> limit;  // the link reads it at every wait
    std::unique_ptr<XcbLink> link;
    XcbWindowSnapshot snapshot;
    bool focusChanged = false;
    std::optional<xcb_window_t> target;  // the window being activated
    bool activePending = false;
    bool focusGiven = false;  // the input focus set on the target by us, once
    std::chrono::microseconds recheck = kFirstAnnouncementRecheck;
    xcb_window_t timestampWindow = XCB_NONE;  // our own unmapped window, for a server timestamp
    std::optional<xcb_timestamp_t> serverTime;

    void handle(const xcb_generic_event_t& event) {
        switch (event.response_type & 0x7F) {
            case XCB_FOCUS_IN:
            case XCB_FOCUS_OUT:
                focusChanged = true;
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                if (notify.window == timestampWindow && !serverTime) serverTime = notify.time;
                break;
            }
            default:
                break;
        }
    }
    void drainEvents() {
        link->drainEvents([this](const xcb_generic_event_t& event) { handle(event); });
    }

    // Touching a property of our own window makes the server send its time;
    // asked at once, it comes with the snapshot's first replies.
    void startServerClock() {
        xcb_connection_t* xcb = link->connection();
        timestampWindow = xcb_generate_id(xcb);
        const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};  // override-redirect, events
        xcb_create_window(xcb, XCB_COPY_FROM_PARENT, timestampWindow, link->root(), -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_change_property(xcb, XCB_PROP_MODE_APPEND, timestampWindow, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0,
                            nullptr);
    }
    xcb_timestamp_t serverTimestamp() {
        for (;;) {
            drainEvents();
            if (serverTime) return *serverTime;
            if (!link->waitForInput(link->limit())) return XCB_CURRENT_TIME;
        }
    }

    bool activate(xcb_window_t window) {
        xcb_connection_t* xcb = link->connection();
        // Selected before the request, so that the switch cannot come first.
        const std::uint32_t events = XCB_EVENT_MASK_FOCUS_CHANGE;
        xcb_change_window_attributes(xcb, window, XCB_CW_EVENT_MASK, &events);
        target = window;
        const xcb_timestamp_t time = serverTimestamp();
        if (snapshot.managed()) {
            xcb_client_message_event_t message{};
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = link->atom(kActiveWindow);
            message.data.data32[0] = kSourcePager;
            message.data.data32[1] = time;
            message.data.data32[2] = snapshot.activeWindow();
            xcb_send_event(xcb, 0, link->root(),
                           XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           reinterpret_cast<const char*>(&message));
        } else {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(xcb, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_set_input_focus(xcb, XCB_INPUT_FOCUS_PARENT, window, time);
        }
        return xcb_flush(xcb) > 0;
    }

    // The window manager has made the target active, but a client holds the
    // input focus (a launcher's pop-up) or set it to none: the keys would not
    // go to the target. It is given the focus as the window manager would
    // have, dated by the server's time, so that a later change wins.
    void giveFocus(xcb_window_t window) {
        focusGiven = true;
        xcb_set_input_focus(link->connection(), XCB_INPUT_FOCUS_PARENT, window, serverTimestamp());
        xcb_flush(link->connection());
    }

    std::optional<std::int32_t> frontmostOwner() {
        const auto focusCookie = xcb_get_input_focus(link->connection());
        std::optional<xcb_get_property_cookie_t> activeCookie;
        if (snapshot.managed()) activeCookie = link->askProperty(link->root(), kActiveWindow, XCB_ATOM_WINDOW);
        const auto focus = link->await<xcb_get_input_focus_reply_t>(focusCookie);
        // A window manager that has not set the property counts as announcing none.
        const auto active =
            activeCookie ? std::optional(firstPropertyWord(link->awaitProperty(*activeCookie).get()).value_or(XCB_NONE))
                         : std::nullopt;
        if (!focus || link->failed()) return std::nullopt;
        const ewmh::FocusFacts facts{focus->focus, link->root(), active, link->resourceIdMask()};
        activePending = target && ewmh::activeWindowPending(facts, *target);
        if (target && !focusGiven && ewmh::focusWithheldFrom(facts, *target)) giveFocus(*target);
        const auto window = ewmh::frontWindow(facts);
        if (!window) return std::nullopt;
        return snapshot.pidOf(*window);
    }

    // A slice ends at a focus change of the target; while the focus has
    // reached it and the window manager's announcement is still to come, it
    // ends soon after, to look again.
    void waitForFocusChange(MonotonicClock::time_point date) {
        if (activePending) {
            date = std::min(date, MonotonicClock::now() + recheck);
            recheck *= 2;
        }
        for (;;) {
            drainEvents();
            if (focusChanged) {
                focusChanged = false;
                return;
            }
            if (!link->waitForInput(date)) return;
        }
    }

    std::unique_ptr<WindowCursor> openSnapshot() override {
        if (link->failed()) return nullptr;
        return std::make_unique<XcbWindowCursor>(*link, snapshot);
    }
    ActivationPolicy activationPolicyOf(std::int32_t pid) override {
        return link->failed() ? ActivationPolicy::prohibited : snapshot.policyOf(pid);
    }
    // X11 activates windows: the one that made this application the choice,
    // a skip-taskbar dialog over its parent included; the window manager decides.
    bool activate(std::int32_t, std::optional<WindowNumber> window) override {
        return window && *window <= 0xFFFFFFFFu && !link->failed() && activate(xcb_window_t(*window));
    }
    std::optional<std::int32_t> frontmostPid() override { return link->failed() ? std::nullopt : frontmostOwner(); }
    void waitUntil(MonotonicClock::time_point date) override {
        // A connection that failed has nothing to serve: the slice is a plain pause.
        if (link->failed()) {
            sleepUntil(date);
            return;
        }
        waitForFocusChange(date);
    }
    void boundWaitsBy(MonotonicClock::time_point wait) override { *limit = wait; }
};

}  // namespace

std::unique_ptr<DesktopSession> connectXcbDesktop(MonotonicClock::time_point start) {
    auto limit = std::make_unique<MonotonicClock::time_point>(start);
    auto link = XcbLink::open(*limit, {&xcb_res_id, &xcb_randr_id, &xwaylandExtension}, kEveryAtom);
    if (!link) return nullptr;
    auto desktop = std::make_unique<XcbDesktop>(std::move(limit), std::move(link));
    XcbDesktop& run = *desktop;
    run.startServerClock();
    run.snapshot.start();
    XWaylandCheck xwayland(*run.link);
    xwayland.step();
    if (!run.snapshot.take([&] { xwayland.step(); }) || xwayland.verdict() != false) return nullptr;
    return desktop;
}

}  // namespace platform
