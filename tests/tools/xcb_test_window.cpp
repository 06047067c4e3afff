// SPDX-License-Identifier: MIT
// Windows for the end-to-end tests: opens top-level windows of the type,
// state and opacity asked for, prints their ids one a line, and stays until
// killed. --count opens that many alike; --dialog adds a skip-taskbar dialog
// transient for the first window, mapped last (so in front), id printed last.
// --claim-pid writes that pid in _NET_WM_PID in place of its own;
// --popup opens an override-redirect window that takes the input focus
// itself, as a launcher's pop-up does, without the window manager.
//   xcb_test_window [--type TYPE] [--state STATE[,STATE...]] [--opacity 0..1]
//                   [--no-input] [--title TEXT] [--count N] [--dialog]
//                   [--claim-pid PID]
//   xcb_test_window --popup
//   xcb_test_window --focus-none     (sets the input focus to None and exits)
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

xcb_connection_t* connection;

xcb_atom_t atom(const std::string& name) {
    static std::map<std::string, xcb_atom_t> known;
    if (const auto found = known.find(name); found != known.end()) return found->second;
    auto* reply = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.c_str()), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return known[name] = value;
}

std::string upper(std::string text) {
    for (char& c : text) c = c == '-' ? '_' : char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void setAtoms(xcb_window_t window, const char* property, const std::vector<xcb_atom_t>& atoms) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_ATOM, 32, atoms.size(),
                        atoms.data());
}
void setCardinal(xcb_window_t window, const char* property, std::uint32_t value) {
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom(property), XCB_ATOM_CARDINAL, 32, 1, &value);
}

// One window, not yet mapped.
xcb_window_t openWindow(const xcb_screen_t& screen, int n, const std::string& type,
                        const std::vector<std::string>& states, const std::string& title, double opacity, bool noInput,
                        xcb_window_t transientFor, std::uint32_t claimedPid, bool popup) {
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {screen.white_pixel, popup ? 1u : 0u,
                                    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen.root, std::int16_t(40 + n % 50 * 8),
                      std::int16_t(40 + n % 50 * 6), 240, 160, 1, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);

    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(),
                        title.c_str());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        title.size(), title.c_str());
    const char wmClass[] = "xcb_test_window\0XcbTestWindow";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        sizeof wmClass, wmClass);
    setCardinal(window, "_NET_WM_PID", claimedPid);

    // WM_HINTS: flags InputHint, input true or false.
    const std::uint32_t hints[9] = {1, noInput ? 0u : 1u};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints);
    setAtoms(window, "WM_PROTOCOLS", {atom("WM_DELETE_WINDOW")});

    setAtoms(window, "_NET_WM_WINDOW_TYPE", {atom("_NET_WM_WINDOW_TYPE_" + upper(type))});
    std::vector<xcb_atom_t> stateAtoms;
    for (const auto& state : states)
        if (!state.empty()) stateAtoms.push_back(atom("_NET_WM_STATE_" + upper(state)));
    if (!stateAtoms.empty()) setAtoms(window, "_NET_WM_STATE", stateAtoms);
    if (opacity >= 0) setCardinal(window, "_NET_WM_WINDOW_OPACITY", std::uint32_t(opacity * 0xFFFFFFFFu));

    if (transientFor != XCB_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32,
                            1, &transientFor);
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    std::string type = "normal", title = "test window";
    std::vector<std::string> states;
    double opacity = -1;
    bool noInput = false, focusNone = false, dialog = false, popup = false;
    int count = 1;
    auto claimedPid = std::uint32_t(getpid());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--type" && hasValue)
            type = argv[++i];
        else if (arg == "--title" && hasValue)
            title = argv[++i];
        else if (arg == "--opacity" && hasValue)
            opacity = std::atof(argv[++i]);
        else if (arg == "--state" && hasValue) {
            std::string list = argv[++i];
            for (std::size_t start = 0, comma; start <= list.size(); start = comma + 1) {
                comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                states.push_back(list.substr(start, comma - start));
            }
        } else if (arg == "--no-input")
            noInput = true;
        else if (arg == "--focus-none")
            focusNone = true;
        else if (arg == "--dialog")
            dialog = true;
        else if (arg == "--popup")
            popup = true;
        else if (arg == "--claim-pid" && hasValue)
            claimedPid = std::uint32_t(std::strtoul(argv[++i], nullptr, 10));
        else if (arg == "--count" && hasValue)
            count = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr,
                         "usage: xcb_test_window [--type T] [--state S,...] [--opacity F] [--no-input] [--title T] "
                         "[--count N] [--dialog] [--claim-pid PID] [--popup] | --focus-none\n");
            return 64;
        }
    }

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) return 1;
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;

    if (focusNone) {
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        xcb_disconnect(connection);
        return 0;
    }

    std::vector<xcb_window_t> windows;
    for (int n = 0; n < count; ++n)
        windows.push_back(
            openWindow(*screen, n, type, states, title, opacity, noInput, XCB_NONE, claimedPid, popup && n == 0));
    if (dialog && !windows.empty())
        windows.push_back(openWindow(*screen, count, "dialog", {"skip-taskbar"}, title + " dialog", -1, false,
                                     windows.front(), claimedPid, false));
    for (const xcb_window_t window : windows) xcb_map_window(connection, window);
    if (popup && !windows.empty()) {
        // An override-redirect window is mapped at once: after a round trip it can take the focus.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, windows.front(), XCB_CURRENT_TIME);
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    xcb_flush(connection);
    for (const xcb_window_t window : windows) std::printf("0x%08x\n", window);
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) std::free(event);
    return 0;
}
