// SPDX-License-Identifier: MIT
// focusback's floor on X11: a lean tool that selects and confirms as
// focusback does, and nothing else. It reads _NET_CLIENT_LIST_STACKING
// (with the active window, the clients' pids from X Resource and a server
// timestamp in the same round trip), then the windows' type and state from
// the top, 16 at a time, until the front-most ordinary window whose owner
// is known to be regular (it owns a normal or dialog window shown in the
// task bar); it sends _NET_ACTIVE_WINDOW for it, as a tool acting for the
// user, and waits for its FocusIn. It prints nothing.
//   focusback_x11_floor PID    status 0 focused, 1 no window or no focus
//                              within 0.8 s, 2 the owner is PID
#include <poll.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

enum atom { stacking, active, window_type, state, type_normal, type_dialog, skip_taskbar, above, below, hidden, atoms };
static const char* const atom_names[atoms] = {
    "_NET_CLIENT_LIST_STACKING",  "_NET_ACTIVE_WINDOW",         "_NET_WM_WINDOW_TYPE",        "_NET_WM_STATE",
    "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE",
    "_NET_WM_STATE_BELOW",        "_NET_WM_STATE_HIDDEN",
};
enum { batch = 16, most_clients = 4096 };

struct window {
    xcb_window_t id;
    bool read, ordinary, shown_in_task_bar;
};

static xcb_atom_t atom_of[atoms];

static void* property(xcb_connection_t* x, xcb_get_property_cookie_t cookie, uint32_t* words) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(x, cookie, NULL);
    *words = 0;
    if (!reply) return NULL;
    if (reply->format == 32) *words = (uint32_t)xcb_get_property_value_length(reply) / 4;
    return reply;
}

static bool has(const xcb_atom_t* values, uint32_t count, xcb_atom_t wanted) {
    for (uint32_t i = 0; i < count; ++i)
        if (values[i] == wanted) return true;
    return false;
}

// Reads the type and state of windows [from, to).
static void read_windows(xcb_connection_t* x, struct window* windows, uint32_t from, uint32_t to) {
    xcb_get_property_cookie_t types[batch], states[batch];
    for (uint32_t i = from; i < to; ++i) {
        types[i - from] = xcb_get_property(x, 0, windows[i].id, atom_of[window_type], XCB_ATOM_ATOM, 0, 16);
        states[i - from] = xcb_get_property(x, 0, windows[i].id, atom_of[state], XCB_ATOM_ATOM, 0, 32);
    }
    for (uint32_t i = from; i < to; ++i) {
        uint32_t type_count = 0, state_count = 0;
        xcb_get_property_reply_t* type = property(x, types[i - from], &type_count);
        xcb_get_property_reply_t* states_reply = property(x, states[i - from], &state_count);
        const xcb_atom_t* type_atoms = type ? xcb_get_property_value(type) : NULL;
        const xcb_atom_t* state_atoms = states_reply ? xcb_get_property_value(states_reply) : NULL;
        const bool plain =
            type_count == 0 || type_atoms[0] == atom_of[type_normal] || type_atoms[0] == atom_of[type_dialog];
        windows[i].read = true;
        windows[i].ordinary = plain && !has(state_atoms, state_count, atom_of[above]) &&
                              !has(state_atoms, state_count, atom_of[below]) &&
                              !has(state_atoms, state_count, atom_of[hidden]);
        windows[i].shown_in_task_bar = plain && !has(state_atoms, state_count, atom_of[skip_taskbar]);
        free(type);
        free(states_reply);
    }
}

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    const long caller = strtol(argv[1], NULL, 10);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    int screen_number = 0;
    xcb_connection_t* x = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(x)) return 1;
    xcb_prefetch_extension_data(x, &xcb_res_id);
    const xcb_setup_t* setup = xcb_get_setup(x);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t client_mask = ~setup->resource_id_mask;

    // The first round trip: the atoms, the extension, our own window for a
    // server timestamp; then the stacking, the active window and every
    // client's pid.
    xcb_intern_atom_cookie_t atom_cookies[atoms];
    for (int i = 0; i < atoms; ++i)
        atom_cookies[i] = xcb_intern_atom(x, 0, (uint16_t)strlen(atom_names[i]), atom_names[i]);
    const xcb_window_t clock_window = xcb_generate_id(x);
    const uint32_t clock_values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(x, XCB_COPY_FROM_PARENT, clock_window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, clock_values);
    xcb_change_property(x, XCB_PROP_MODE_APPEND, clock_window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, NULL);
    for (int i = 0; i < atoms; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(x, atom_cookies[i], NULL);
        if (!reply) return 1;
        atom_of[i] = reply->atom;
        free(reply);
    }
    const xcb_query_extension_reply_t* res = xcb_get_extension_data(x, &xcb_res_id);
    if (!res || !res->present) return 1;
    const xcb_get_property_cookie_t list_cookie =
        xcb_get_property(x, 0, root, atom_of[stacking], XCB_ATOM_WINDOW, 0, 1 << 16);
    const xcb_get_property_cookie_t active_cookie =
        xcb_get_property(x, 0, root, atom_of[active], XCB_ATOM_WINDOW, 0, 1);
    const xcb_res_client_id_spec_t every_client = {0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    const xcb_res_query_client_ids_cookie_t pids_cookie = xcb_res_query_client_ids(x, 1, &every_client);

    uint32_t count = 0, active_count = 0;
    xcb_get_property_reply_t* list = property(x, list_cookie, &count);
    xcb_get_property_reply_t* active_reply = property(x, active_cookie, &active_count);
    const xcb_window_t previously_active = active_count ? *(xcb_window_t*)xcb_get_property_value(active_reply) : 0;
    xcb_res_query_client_ids_reply_t* pids = xcb_res_query_client_ids_reply(x, pids_cookie, NULL);
    if (!list || !count || !pids) return 1;
    uint32_t client_bases[most_clients], client_pids[most_clients], clients = 0;
    for (xcb_res_client_id_value_iterator_t i = xcb_res_query_client_ids_ids_iterator(pids);
         i.rem && clients < most_clients; xcb_res_client_id_value_next(&i))
        if (i.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) {
            client_bases[clients] = i.data->spec.client & client_mask;
            client_pids[clients++] = *xcb_res_client_id_value_value(i.data);
        }

    // Front to back: the stacking lists the bottom first.
    const xcb_window_t* stacked = xcb_get_property_value(list);
    struct window* windows = calloc(count, sizeof *windows);
    for (uint32_t i = 0; i < count; ++i) windows[i].id = stacked[count - 1 - i];
    uint32_t read_to = 0, chosen = count;
    for (uint32_t i = 0; i < count && chosen == count; ++i) {
        if (i == read_to) {
            read_to = i + batch < count ? i + batch : count;
            read_windows(x, windows, i, read_to);
        }
        if (!windows[i].ordinary) continue;
        // The owner is regular once one of its windows shows in the task
        // bar; it is not once all of them are read.
        const uint32_t base = windows[i].id & client_mask;
        for (uint32_t j = i; j < count; ++j) {
            if ((windows[j].id & client_mask) != base) continue;
            while (!windows[j].read) {
                const uint32_t from = read_to;
                read_to = from + batch < count ? from + batch : count;
                read_windows(x, windows, from, read_to);
            }
            if (windows[j].shown_in_task_bar) {
                chosen = i;
                break;
            }
        }
    }
    if (chosen == count) return 1;
    const xcb_window_t target = windows[chosen].id;
    long owner = 0;
    for (uint32_t c = 0; c < clients; ++c)
        if (client_bases[c] == (target & client_mask)) owner = client_pids[c];
    if (!owner) return 1;
    if (owner == caller) return 2;

    // Focus events selected before the request, then the request with the
    // server's time.
    const uint32_t focus_events = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(x, target, XCB_CW_EVENT_MASK, &focus_events);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    bool sent = false;
    const long limit_ms = 800;
    for (;;) {
        xcb_generic_event_t* event;
        while ((event = xcb_poll_for_event(x))) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY && ((xcb_property_notify_event_t*)event)->window == clock_window)
                time = ((xcb_property_notify_event_t*)event)->time;
            if (type == XCB_FOCUS_IN && ((xcb_focus_in_event_t*)event)->event == target) return 0;
            free(event);
        }
        if (!sent && time != XCB_CURRENT_TIME) {
            xcb_client_message_event_t message = {
                .response_type = XCB_CLIENT_MESSAGE, .format = 32, .window = target, .type = atom_of[active]};
            message.data.data32[0] = 2;
            message.data.data32[1] = time;
            message.data.data32[2] = previously_active;
            xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           (const char*)&message);
            sent = true;
        }
        xcb_flush(x);
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long left = limit_ms - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
        struct pollfd ready = {xcb_get_file_descriptor(x), POLLIN, 0};
        if (left <= 0 || poll(&ready, 1, (int)left) <= 0 || xcb_connection_has_error(x)) return 1;
    }
}
