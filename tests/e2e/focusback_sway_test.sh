#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# focusback on a real sway, headless, as an unprivileged user: what it
# focuses, what it passes over (the scratchpad, other workspaces), and that a
# Wayland session is never answered from a partial or a silent interface.
#   focusback_sway_test.sh FOCUSBACK WAYLAND_TEST_WINDOW XCB_TEST_WINDOW XWAYLAND_VERDICT
FOCUSBACK=$1
WAYLAND_TEST_WINDOW=$2
XCB_TEST_WINDOW=$3
XWAYLAND_VERDICT=$4
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/test_user.sh"
source "$(dirname "$0")/lib/sway_server.sh"
source "$(dirname "$0")/lib/silent_server.sh"
source "$(dirname "$0")/lib/focusback_case.sh"

echo "# starting sway $(sway --version | cut -d' ' -f3) headless"
sway_start_server || { fail "sway starts" "$(tail -5 "$E2E_DIR/sway.log")"; e2e_finish; exit 1; }
chmod 644 "$ERR" "$OUT" 2>/dev/null

# focusback runs as the test user, as a client of the session would.
FOCUSBACK_RUN=("${AS_TEST_USER[@]}" "$FOCUSBACK")
focused_is() { [ "$(sway_focused_pid)" = "$1" ]; }

expect_status "no window" 1 123
check "no window ends at once" test "$ELAPSED_MS" -lt 700

wayland_open_window --title back --app-id back || fail "back window opens" "$(cat "$E2E_DIR/wwindow.log")"
BACK=$WINDOW_PID
wayland_open_window --title front --app-id front || fail "front window opens"
FRONT=$WINDOW_PID
check "the newest window has the focus" focused_is "$FRONT"

# One table: NAME | how the desktop is set up (swaymsg commands) | argument | status | then focused.
# The focus on a container (focus parent) is focus on no view: the front view gets it back.
CASES=(
    "front window is the caller's|[pid=$FRONT] focus|$FRONT|2|$FRONT"
    "focus on the container, front window another's|[pid=$FRONT] focus;focus parent|$NOBODY|0|$FRONT"
    "caller's window behind the front one|[pid=$BACK] focus;focus parent|$FRONT|0|$BACK"
    "front window in the scratchpad: passed over|[pid=$FRONT] focus;[pid=$FRONT] move scratchpad;focus parent|$NOBODY|0|$BACK"
    "front window on another workspace: passed over|[pid=$FRONT] focus;[pid=$FRONT] move container to workspace 3;focus parent|$NOBODY|0|$BACK"
    "floating window in front|[pid=$FRONT] move container to workspace 1;[pid=$FRONT] floating enable;[pid=$FRONT] focus;focus parent|$NOBODY|0|$FRONT"
)
for case in "${CASES[@]}"; do
    IFS='|' read -r name setup argument status focused <<<"$case"
    sway_msg "$setup" || fail "$name: set up" "$setup"
    expect_status "$name" "$status" "$argument"
    check "$name: the focus is on $focused's view" focused_is "$focused"
done

# An empty workspace has the focus and nothing else is shown.
sway_msg "workspace 4"
expect_status "empty workspace in front" 1 "$NOBODY"
check "empty workspace keeps the focus" focused_is 0
sway_msg "workspace 1"

# --- the compositor decides, never a partial view -----------------------------
REAL_WAYLAND=$WAYLAND_DISPLAY REAL_SWAYSOCK=$SWAYSOCK
before=$(sway_focused_pid)
sway_msg "focus parent"

# An IPC socket that another process serves is not the compositor's: nothing is asked of it.
silent_server_start "$SWAY_RUNTIME/other-compositor"
WAYLAND_DISPLAY=other-compositor expect_status "a compositor that sway's socket does not belong to" 1 "$NOBODY"
check "it ends at once" test "$ELAPSED_MS" -lt 700
check "no view was focused" focused_is 0
# SWAYSOCK naming another process's socket, or unset: sway's own socket for the compositor's pid is found.
SWAYSOCK="$SWAY_RUNTIME/other-compositor" expect_status "SWAYSOCK served by another process" 0 "$NOBODY"
sway_msg "focus parent"
SWAYSOCK= expect_status "no SWAYSOCK" 0 "$NOBODY"
e2e_stop "$SILENT_PID"

# A compositor whose IPC socket accepts and never answers: given up at the run's bound.
silent_server_start "$SWAY_RUNTIME/silent-wayland" "$SWAY_RUNTIME/silent-ipc"
WAYLAND_DISPLAY=silent-wayland SWAYSOCK="$SWAY_RUNTIME/silent-ipc" expect_status "an IPC socket that never answers" 1 "$NOBODY"
check "it gives up after about 0.8 s ($ELAPSED_MS ms)" test "$ELAPSED_MS" -ge 700 -a "$ELAPSED_MS" -lt 2500
e2e_stop "$SILENT_PID"

# A session bus that accepts and never answers, and a desktop variable that
# names another desktop: the compositor's own program decides, at once.
silent_server_start "$SWAY_RUNTIME/silent-bus"
for desktop in KDE GNOME KDE:sway; do
    sway_msg "focus parent"
    DBUS_SESSION_BUS_ADDRESS="unix:path=$SWAY_RUNTIME/silent-bus" XDG_CURRENT_DESKTOP=$desktop \
        expect_status "a stalled bus and XDG_CURRENT_DESKTOP=$desktop on sway" 0 "$NOBODY"
    check "XDG_CURRENT_DESKTOP=$desktop: the focus is back on a view" test "$(sway_focused_pid)" != 0
done
e2e_stop "$SILENT_PID"

# WAYLAND_DISPLAY names a socket nobody serves: still no X11 fallback.
WAYLAND_DISPLAY=wayland-none DISPLAY=:0 expect_status "a Wayland session without its compositor" 1 "$NOBODY"
# Without WAYLAND_DISPLAY (empty counts as unset), a compositor on the default
# socket name is not the session's: it may be a nested or virtual one.
ln -s "$SWAY_RUNTIME/$REAL_WAYLAND" "$SWAY_RUNTIME/wayland-0"
sway_msg "focus parent"
WAYLAND_DISPLAY= DISPLAY= expect_status "a compositor on the default socket that no variable names" 1 "$NOBODY"
check "it ends at once" test "$ELAPSED_MS" -lt 700
check "no view was focused" focused_is 0
sway_stop_server

# --- XWayland windows ---------------------------------------------------------
e2e_progress "sway with XWayland"
if ! sway_start_server --xwayland; then
    fail "sway starts with XWayland" "$(tail -5 "$E2E_DIR/sway.log")"
    e2e_finish
    exit
fi
# An X window of the caller's in front of a Wayland window.
sway_has_xwayland_view() { sway_json -t get_tree | jq -e '[.. | objects | select(.shell? == "xwayland")] | length > 0' >/dev/null; }
wayland_open_window --title wback --app-id wback || fail "Wayland window opens"
WBACK=$WINDOW_PID
e2e_spawn env DISPLAY="$SWAY_X_DISPLAY" "${AS_TEST_USER[@]}" "$XCB_TEST_WINDOW" --title xfront >"$E2E_DIR/xfront.out" 2>>"$E2E_DIR/xwindow.log"
XFRONT=$!
e2e_wait_until 15 test -s "$E2E_DIR/xfront.out" && e2e_wait_until 15 sway_has_xwayland_view || fail "X window opens"
# The pid of the X window's client as the test user runs it (setpriv execs it in place).
x_front_focused() { sway_json -t get_tree | jq -e '[.. | objects | select(.focused == true and .shell? == "xwayland")] | length == 1' >/dev/null; }
focus_x_front() { sway_msg '[shell="xwayland"] focus'; }

# Another live X server, for DISPLAY to name wrongly.
e2e_spawn Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 640x480x24 3>"$E2E_DIR/other-display" 2>"$E2E_DIR/xvfb.log"
e2e_wait_until 20 test -s "$E2E_DIR/other-display" || fail "another X server starts"
OTHER_X=":$(cat "$E2E_DIR/other-display")"

# One table: NAME | DISPLAY | argument | status. Then the X window still has the focus.
CASES=(
    "caller's X window in front, DISPLAY unset||$XFRONT|2"
    "caller's X window in front, DISPLAY sway's own|$SWAY_X_DISPLAY|$XFRONT|2"
    "caller's X window in front, DISPLAY another live X server|$OTHER_X|$XFRONT|2"
    "caller's X window in front, DISPLAY stale|:999|$XFRONT|2"
    "another's X window in front, DISPLAY unset||$NOBODY|0"
)
for case in "${CASES[@]}"; do
    IFS='|' read -r name display argument status <<<"$case"
    focus_x_front
    DISPLAY=$display expect_status "$name" "$status" "$argument"
    check "$name: the X window keeps the focus" x_front_focused
done

# The X11 backend alone (only DISPLAY names the desktop) sees the X windows
# of sway's XWayland, not the Wayland window in front of them: no answer, and
# the X window behind is not raised. XWayland is told by facts that hold
# whatever a release names its outputs.
for row in "sway's XWayland|$SWAY_X_DISPLAY|xwayland" "another live X server, Xvfb|$OTHER_X|x11"; do
    IFS='|' read -r name display verdict <<<"$row"
    said=$("${AS_TEST_USER[@]}" "$XWAYLAND_VERDICT" "$display")
    check "$name: the XWayland check says $verdict (said $said)" test "$said" = "$verdict"
done
sway_msg "[pid=$WBACK] focus"
WAYLAND_DISPLAY= SWAYSOCK= XDG_RUNTIME_DIR= DISPLAY=$SWAY_X_DISPLAY \
    expect_status "X11 alone under XWayland, a Wayland window in front" 1 "$NOBODY"
check "X11 alone under XWayland: the Wayland window keeps the focus" focused_is "$WBACK"
focus_x_front

# An X utility palette in front, of the caller's: passed over as on X11, so
# the view behind it is focused and the status is not 2.
e2e_spawn env DISPLAY="$SWAY_X_DISPLAY" "${AS_TEST_USER[@]}" "$XCB_TEST_WINDOW" --type utility --title xpalette \
    >"$E2E_DIR/xpalette.out" 2>>"$E2E_DIR/xwindow.log"
XPALETTE=$!
sway_has_palette() { sway_json -t get_tree | jq -e '[.. | objects | select(.window_properties?.window_type? == "utility")] | length == 1' >/dev/null; }
palette_focused() { sway_json -t get_tree | jq -e '[.. | objects | select(.focused == true and .window_properties?.window_type? == "utility")] | length == 1' >/dev/null; }
# A bound, not a measure: a loaded machine may take its time.
if e2e_wait_until 30 test -s "$E2E_DIR/xpalette.out" && e2e_wait_until 30 sway_has_palette; then
    focus_x_front
    sway_msg '[window_type="utility"] focus'
    e2e_wait_until 5 palette_focused
    DISPLAY= expect_status "caller's X utility palette in front" 0 "$XPALETTE"
    check "the view behind the palette has the focus" eval 'x_front_focused && ! palette_focused'
else
    fail "an X utility palette opens" "$(tail -3 "$E2E_DIR/xwindow.log" 2>/dev/null)"
fi
e2e_stop "$XPALETTE"

# The compositor's XWayland stopped: the X window's owner cannot be asked, so
# nothing behind it is an answer, and the Wayland window is not focused.
XWAYLAND=$(sway_xwayland_pid)
if [ -n "$XWAYLAND" ]; then
    focus_x_front
    kill -STOP "$XWAYLAND"
    DISPLAY= expect_status "caller's X window in front, XWayland stopped" 1 "$XFRONT"
    check "XWayland stopped: given up at the run's bound ($ELAPSED_MS ms)" test "$ELAPSED_MS" -lt 2500
    kill -CONT "$XWAYLAND"
    check "XWayland stopped: the X window keeps the focus" x_front_focused
else
    fail "sway's XWayland is found" "$(ps -u "$TEST_USER" -o pid=,args=)"
fi
check "the Wayland window was never focused" test "$(sway_focused_pid)" != "$WBACK"

e2e_finish
