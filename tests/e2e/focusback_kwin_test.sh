#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# focusback on a real KWin (Wayland, virtual output, with XWayland): what it
# activates, what it passes over (minimised, other desktops, transparent,
# kept-above, docks and notifications), that its scripts are unloaded, and
# that it never answers from a partial view or a bus name that is not KWin's.
#   focusback_kwin_test.sh FOCUSBACK WAYLAND_TEST_WINDOW XCB_TEST_WINDOW SILENT_BUS_NAME XWAYLAND_VERDICT
FOCUSBACK=$1
WAYLAND_TEST_WINDOW=$2
XCB_TEST_WINDOW=$3
SILENT_BUS_NAME=$4
XWAYLAND_VERDICT=$5
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/kwin_server.sh"
source "$(dirname "$0")/lib/focusback_case.sh"

echo "# starting KWin with XWayland on a virtual output"
kwin_start_server --xwayland || { fail "KWin starts" "$(tail -5 "$KWIN_LOG")"; e2e_finish; exit 1; }
echo "# $("$E2E_DIR/kwin_wayland" --version 2>/dev/null), XWayland on $DISPLAY"

# Each run leaves its pid in run.pid, for its scripts' names.
FOCUSBACK_RUN=(sh -c 'echo $$ >"$0.pid"; exec "$@"' "$E2E_DIR/run" "$FOCUSBACK")
active_is() { [ "$(kwin_active)" = "$1" ]; }
scripts_unloaded() {  # the one of the last run
    local pid
    pid=$(cat "$E2E_DIR/run.pid")
    ! kwin_is_script_loaded "focusback-$pid"
}

kwin_has_window() { [ "$(kwin_eval "out(!!byCaption(\"$1\"))")" = true ]; }
open_wayland() {  # open_wayland TITLE: sets WINDOW_PID
    local out="$E2E_DIR/window.$1"
    e2e_spawn "$WAYLAND_TEST_WINDOW" --title "$1" --app-id "$1" >"$out" 2>>"$E2E_DIR/window.log"
    WINDOW_PID=$!
    e2e_wait_until 15 grep -q mapped "$out" && e2e_wait_until 15 kwin_has_window "$1"
}
open_x11() {  # open_x11 TITLE [xcb_test_window options]: sets WINDOW_PID
    local title=$1 out="$E2E_DIR/window.$1"
    shift
    e2e_spawn "$XCB_TEST_WINDOW" --title "$title" "$@" >"$out" 2>>"$E2E_DIR/window.log"
    WINDOW_PID=$!
    e2e_wait_until 15 test -s "$out" && e2e_wait_until 15 kwin_has_window "$title"
}

expect_status "no window" 1 123
check "no window ends at once" test "$ELAPSED_MS" -lt 700
check "no window: its scripts are unloaded" scripts_unloaded

open_wayland back || fail "back window opens"
BACK=$WINDOW_PID
open_wayland front || fail "front window opens"
FRONT=$WINDOW_PID
# A kept-above window takes the focus in most cases: not an ordinary window, so it is passed over.
open_wayland palette || fail "palette opens"
kwin_eval 'byCaption("palette").keepAbove = true; out(1);' >/dev/null

# Script pieces for the table.
ACTIVATE='function activate(c) { var w = byCaption(c); if (typeof workspace.windowList === "function") workspace.activeWindow = w; else workspace.activeClient = w; }'
TO_DESKTOP_2='if (typeof workspace.windowList === "function") { if (workspace.desktops.length < 2) workspace.createDesktop(1, "two"); byCaption("front").desktops = [workspace.desktops[1]]; } else { workspace.desktops = 2; byCaption("front").desktop = 2; }'
TO_DESKTOP_1='if (typeof workspace.windowList === "function") byCaption("front").desktops = [workspace.currentDesktop]; else byCaption("front").desktop = workspace.currentDesktop;'

# One table: NAME | KWin script that sets the desktop up | argument | status | active window after.
CASES=(
    "front window is the caller's|activate(\"front\");|$FRONT|2|front"
    "a kept-above window has the focus|activate(\"front\"); activate(\"palette\");|$NOBODY|0|front"
    "the caller's window is behind|activate(\"back\"); activate(\"palette\");|$FRONT|0|back"
    "front window minimised: passed over|activate(\"front\"); byCaption(\"front\").minimized = true; activate(\"palette\");|$NOBODY|0|back"
    "front window on another desktop: passed over|byCaption(\"front\").minimized = false; activate(\"front\"); $TO_DESKTOP_2 activate(\"palette\");|$NOBODY|0|back"
    "transparent front window: passed over|$TO_DESKTOP_1 activate(\"front\"); byCaption(\"front\").opacity = 0; activate(\"palette\");|$NOBODY|0|back"
)
for case in "${CASES[@]}"; do
    IFS='|' read -r name setup argument status active <<<"$case"
    kwin_eval "$ACTIVATE $setup out(1);" >/dev/null || fail "$name: set up"
    expect_status "$name" "$status" "$argument"
    check "$name: $active is active" active_is "$active"
    check "$name: its scripts are unloaded" scripts_unloaded
done
kwin_eval 'byCaption("front").opacity = 1; out(1);' >/dev/null

# XWayland windows: their pids come from the X server, not from what the client says.
open_x11 xwindow || fail "XWayland window opens"
XWINDOW=$WINDOW_PID
kwin_eval "$ACTIVATE activate(\"xwindow\"); out(1);" >/dev/null
expect_status "XWayland window in front is the caller's" 2 "$XWINDOW"
kwin_eval "$ACTIVATE activate(\"palette\"); out(1);" >/dev/null
expect_status "XWayland window in front, another's" 0 "$NOBODY"
check "the XWayland window is active" active_is xwindow
# KWin's own XWayland is found from KWin's processes, whatever DISPLAY says;
# nothing behind the X window is taken for the front one.
for display in "" ":999"; do
    kwin_eval "$ACTIVATE activate(\"xwindow\"); activate(\"palette\"); out(1);" >/dev/null
    DISPLAY=$display expect_status "XWayland window of the caller's in front, DISPLAY '$display'" 2 "$XWINDOW"
    check "DISPLAY '$display': nothing was activated" active_is palette
    kwin_eval "$ACTIVATE activate(\"palette\"); out(1);" >/dev/null
    DISPLAY=$display expect_status "XWayland window of another's in front, DISPLAY '$display'" 0 "$NOBODY"
    check "DISPLAY '$display': the XWayland window is active" active_is xwindow
done

# A run killed while its script is loaded, after the activation, leaves no script behind.
# KWin does not activate a window that takes no input, so the run waits for it.
open_x11 noinput --no-input || fail "a window that takes no input opens"
kwin_eval "$ACTIVATE activate(\"noinput\"); activate(\"palette\"); out(1);" >/dev/null
"${FOCUSBACK_RUN[@]}" "$NOBODY" >/dev/null 2>&1 &
RUN=$!
activation_loaded() { kwin_is_script_loaded "focusback-$RUN"; }
if e2e_wait_until 5 activation_loaded; then
    kill -KILL "$RUN"
    wait "$RUN" 2>/dev/null
    check "a killed run: its scripts are unloaded" e2e_wait_until 5 scripts_unloaded
else
    wait "$RUN" 2>/dev/null
    fail "a run that waits with its activation script loaded" "status $?"
fi
kwin_eval "$ACTIVATE activate(\"palette\"); out(1);" >/dev/null

# A dock and a notification in front are passed over.
kwin_eval "$ACTIVATE activate(\"front\"); activate(\"palette\"); out(1);" >/dev/null
open_x11 dock --type dock || fail "dock opens"
open_x11 notification --type notification || fail "notification opens"
kwin_eval "$ACTIVATE activate(\"palette\"); out(1);" >/dev/null
expect_status "a dock and a notification in front" 0 "$NOBODY"
check "a dock and a notification in front: front is active" active_is front

# --- never a partial view -----------------------------------------------------
# The X11 backend alone under XWayland sees only the X windows: it must not answer.
kwin_eval "$ACTIVATE activate(\"front\"); out(1);" >/dev/null
said=$("$XWAYLAND_VERDICT" "$DISPLAY")
check "the XWayland check knows KWin's XWayland (said $said)" test "$said" = xwayland
WAYLAND_DISPLAY= XDG_RUNTIME_DIR= expect_status "X11 alone under XWayland, a Wayland window in front" 1 "$NOBODY"
check "it ends at once" test "$ELAPSED_MS" -lt 700
check "nothing was activated" active_is front
TOP=$(kwin_eval 'var s = typeof workspace.windowList === "function" ? workspace.stackingOrder : workspace.clientList().sort(function (a, b) { return a.stackingOrder - b.stackingOrder; }); var top = ""; for (var i = 0; i < s.length; i++) if (s[i].normalWindow && !s[i].keepAbove) top = s[i].caption; out(top);')
check "nothing was raised (top ordinary window: $TOP)" test "$TOP" = front

REAL_BUS=$DBUS_SESSION_BUS_ADDRESS
kwin_start_bus "$E2E_DIR/other-bus" || fail "a second bus starts"
OTHER_BUS="unix:path=$E2E_DIR/other-bus"

# org.kde.KWin owned by a process that is not the compositor: nothing is asked of it.
DBUS_SESSION_BUS_ADDRESS=$OTHER_BUS e2e_spawn "$SILENT_BUS_NAME" org.kde.KWin >"$E2E_DIR/impostor.out"
IMPOSTOR=$!
e2e_wait_until 15 grep -q ready "$E2E_DIR/impostor.out" || fail "impostor starts"
kwin_eval "$ACTIVATE activate(\"palette\"); out(1);" >/dev/null
DBUS_SESSION_BUS_ADDRESS=$OTHER_BUS expect_status "org.kde.KWin owned by another process" 1 "$NOBODY"
check "it ends at once" test "$ELAPSED_MS" -lt 700
check "nothing was activated" active_is palette
e2e_stop "$IMPOSTOR"

# A compositor whose bus name never answers: given up at the run's bound.
DBUS_SESSION_BUS_ADDRESS=$OTHER_BUS e2e_spawn "$SILENT_BUS_NAME" org.kde.KWin "$KWIN_RUNTIME/silent-wayland" >"$E2E_DIR/silent.out"
SILENT=$!
e2e_wait_until 15 grep -q ready "$E2E_DIR/silent.out" || fail "silent compositor starts"
WAYLAND_DISPLAY=silent-wayland DBUS_SESSION_BUS_ADDRESS=$OTHER_BUS expect_status "a KWin name that never answers" 1 "$NOBODY"
check "it gives up after about 0.8 s ($ELAPSED_MS ms)" test "$ELAPSED_MS" -ge 700 -a "$ELAPSED_MS" -lt 2500
e2e_stop "$SILENT"

DBUS_SESSION_BUS_ADDRESS=$REAL_BUS
kwin_stop_server

# KWin as Plasma starts it: the wrapper's process holds the Wayland socket,
# kwin_wayland (its child, given the socket) owns org.kde.KWin.
echo "# KWin through kwin_wayland_wrapper"
if kwin_start_server --wrapper; then
    open_wayland back || fail "wrapper: back window opens"
    open_wayland front || fail "wrapper: front window opens"
    FRONT=$WINDOW_PID
    expect_status "wrapper: front window is the caller's" 2 "$FRONT"
    open_wayland palette || fail "wrapper: palette opens"
    kwin_eval "$ACTIVATE byCaption(\"palette\").keepAbove = true; activate(\"palette\"); out(1);" >/dev/null
    expect_status "wrapper: a kept-above window has the focus" 0 "$NOBODY"
    check "wrapper: front is active" active_is front
    kwin_stop_server
else
    fail "KWin starts through its wrapper" "$(tail -5 "$KWIN_LOG")"
fi
e2e_finish
