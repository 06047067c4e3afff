#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# focusback speaks to the session bus itself: it never maps libsystemd (nor
# the libraries it brings), on X11, on sway, with no desktop, on a usage
# error, nor when a desktop reached over the bus is tried. Each run's
# libraries are the dynamic loader's own account (LD_DEBUG=libs).
#   focusback_libraries_test.sh FOCUSBACK XCB_TEST_WINDOW WAYLAND_TEST_WINDOW SILENT_BUS_NAME
FOCUSBACK=$(readlink -f "$1")
XCB_TEST_WINDOW=$2
WAYLAND_TEST_WINDOW=$3
SILENT_BUS_NAME=$4
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/test_user.sh"
source "$(dirname "$0")/lib/x_server.sh"
source "$(dirname "$0")/lib/sway_server.sh"

check "libsystemd is not among the program's needed libraries" \
    eval '! readelf -d "$FOCUSBACK" | grep NEEDED | grep -q libsystemd'

# The loader writes its account where every user of the test may.
mkdir -m 777 "$E2E_DIR/trace"
LOADED="$E2E_DIR/trace/loaded"
# run_traced NAME STATUS [env ...] : runs focusback 999999999 with the loader's
# account of its libraries in $LOADED; checks its status.
run_traced() {
    local name=$1 expected=$2
    shift 2
    : >"$LOADED"
    timeout 10 env "$@" LD_DEBUG=libs LD_DEBUG_OUTPUT="$LOADED.run" "$FOCUSBACK" 999999999 >/dev/null 2>&1 </dev/null
    local status=$?
    cat "$LOADED".run.* >"$LOADED" 2>/dev/null
    rm -f "$LOADED".run.*
    check "$name: status $expected (was $status)" test "$status" -eq "$expected"
    check "$name: the loader's account was read" grep -q 'calling init' "$LOADED"
}
maps_libsystemd() { grep -q 'libsystemd\.so' "$LOADED"; }
no_bus_library() {  # NAME
    if maps_libsystemd; then fail "$1: libsystemd is not mapped" "$(grep -m3 libsystemd "$LOADED")"; else pass "$1: libsystemd is not mapped"; fi
}

: >"$LOADED"
timeout 10 env LD_DEBUG=libs LD_DEBUG_OUTPUT="$LOADED.run" "$FOCUSBACK" >/dev/null 2>&1
cat "$LOADED".run.* >"$LOADED" 2>/dev/null && rm -f "$LOADED".run.*
no_bus_library "a usage error"

run_traced "no desktop" 1 WAYLAND_DISPLAY= DISPLAY= XDG_RUNTIME_DIR="$E2E_DIR"
no_bus_library "no desktop"

# X11: openbox on Xvfb, with a window to activate.
if x_start_server && x_start_window_manager openbox; then
    x_open_window --title document >/dev/null
    run_traced "X11" 0 WAYLAND_DISPLAY= XDG_CURRENT_DESKTOP=KDE:GNOME
    no_bus_library "X11"
else
    fail "Xvfb with openbox starts" "$(tail -3 "$E2E_DIR/wm.log" 2>/dev/null)"
fi
X11_DISPLAY=$DISPLAY

# sway, with a view to focus; the desktop names the bus desktops first, and
# a session bus is there: only the compositor's own program counts.
kwin_like_bus="$E2E_DIR/bus"
e2e_spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$kwin_like_bus" >>"$E2E_DIR/dbus.log" 2>&1
e2e_wait_until 20 test -S "$kwin_like_bus" || fail "a session bus starts"
if sway_start_server; then
    e2e_spawn "${AS_TEST_USER[@]}" "$WAYLAND_TEST_WINDOW" --title document >"$E2E_DIR/view" 2>/dev/null
    e2e_wait_until 15 grep -q mapped "$E2E_DIR/view" || fail "a sway view opens"
    sway_msg "focus parent"
    run_traced "sway" 0 "${AS_TEST_USER[@]}" env WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="$SWAYSOCK" \
        XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" DISPLAY= XDG_CURRENT_DESKTOP=KDE:GNOME \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$kwin_like_bus"
    no_bus_library "sway"
    sway_stop_server
else
    fail "sway starts" "$(tail -5 "$E2E_DIR/sway.log")"
fi

# A compositor that the bus desktops may be: the bus is asked, and still no
# libsystemd; the silent name's owner is no compositor, so the run ends at once.
mkdir -m 700 -p "$E2E_DIR/run"
DBUS_SESSION_BUS_ADDRESS="unix:path=$kwin_like_bus" e2e_spawn "$SILENT_BUS_NAME" org.kde.KWin "$E2E_DIR/run/silent-wayland" >"$E2E_DIR/silent.out"
e2e_wait_until 15 grep -q ready "$E2E_DIR/silent.out" || fail "a silent compositor starts"
run_traced "a compositor that may be KWin" 1 WAYLAND_DISPLAY=silent-wayland XDG_RUNTIME_DIR="$E2E_DIR/run" DISPLAY= \
    XDG_CURRENT_DESKTOP=KDE DBUS_SESSION_BUS_ADDRESS="unix:path=$kwin_like_bus"
no_bus_library "a compositor that may be KWin"
e2e_finish
