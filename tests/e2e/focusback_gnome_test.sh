#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# focusback on a real GNOME Shell (headless, Wayland, with XWayland) through
# our Shell extension: what it activates, what it passes over, and that it
# believes only the extension that runs inside the compositor.
# The extension is installed by focusback-gnome-setup from the build's staged
# variants, and lets the test's gdbus call it beside the built focusback.
#   focusback_gnome_test.sh FOCUSBACK XCB_TEST_WINDOW WAYLAND_TEST_WINDOW GNOME_SETUP EXTENSION_FOLDERS XWAYLAND_VERDICT
FOCUSBACK=$1
XCB_TEST_WINDOW=$2
WAYLAND_TEST_WINDOW=$3
GNOME_SETUP=$4
GNOME_EXTENSION_FOLDERS=$5
XWAYLAND_VERDICT=$6
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/gnome_shell.sh"
source "$(dirname "$0")/lib/focusback_case.sh"
gnome_become_subreaper "$@"
trap 'gnome_stop_shell; e2e_cleanup' EXIT
GDBUS=$(readlink -f "$(command -v gdbus)")
GNOME_TEST_CALLERS=("$(readlink -f "$FOCUSBACK")" "$GDBUS" "$E2E_DIR/listed/focusback")

CHECK_EXTENSION="$(dirname "$0")/../gnome_shell/check_extension.js"
GTK_TEST_APP="$(dirname "$0")/../tools/gtk_test_app.js"

# focusback sees the session as a real one has it: Wayland and X both.
FOCUSBACK_RUN=(env XDG_CURRENT_DESKTOP=GNOME "$FOCUSBACK")
expect_at_once() {  # expect_at_once NAME: status 1 without the confirmation wait
    expect_status "$1" 1 "$NOBODY"
    check "$1: ends at once" test "$ELAPSED_MS" -lt 700
}
expect_focus() {
    local focused
    focused=$(gnome_focused_pid)
    if [ "$focused" = "$2" ]; then pass "$1"; else fail "$1" "focus on $focused, not $2; $(gnome_call ListWindows)"; fi
}

# Opens a window and waits until the shell lists it; sets WINDOW_PID.
open_window() {  # open_window wayland|x ARGS...
    local kind=$1 out="$E2E_DIR/window.$RANDOM$RANDOM"
    shift
    if [ "$kind" = wayland ]; then
        e2e_spawn "$WAYLAND_TEST_WINDOW" "$@" >"$out" 2>>"$E2E_DIR/clients.log"
    else
        e2e_spawn "$XCB_TEST_WINDOW" "$@" >"$out" 2>>"$E2E_DIR/clients.log"
    fi
    WINDOW_PID=$!
    if gnome_name_has_owner; then
        e2e_wait_until 15 gnome_windows_settled "$WINDOW_PID" 1
    else  # nobody to ask but the client
        e2e_wait_until 15 test -s "$out"
    fi
}

start_shell() {  # start_shell NAME [--no-extension]
    echo "# starting GNOME Shell $(gnome_shell_major) ($1)"
    if ! gnome_start_shell "$@"; then
        fail "GNOME Shell starts: $GNOME_FAILED" "$(grep -v 'Window manager warning' "$GNOME_ROOT/shell.log" | tail -15)"
        e2e_finish
        exit 1
    fi
}

# --- the shell with the extension ---------------------------------------------
start_shell main
if gjs -m "$CHECK_EXTENSION" "$GNOME_SOURCE_DIR" --live >"$E2E_DIR/interface.log" 2>&1; then
    pass "the extension's sources, and the running extension serves the interface file"
else
    fail "the extension's sources, and the running extension serves the interface file" \
        "$(grep -A1 -E 'not ok|ERROR' "$E2E_DIR/interface.log")"
fi
setup_said() { grep -q "$1" "$GNOME_ROOT/setup.log"; }
check "focusback-gnome-setup installs the variant of GNOME $(gnome_shell_major)" \
    setup_said "installed the gnome-4[35] variant in $GNOME_ROOT/data/gnome-shell/extensions/windows@focusback"
check "focusback-gnome-setup says to log out once on Wayland" setup_said "log out and in once"
check "the shell starts in the overview" gnome_overview_active
expect_at_once "no window"

# A new window gets no focus on GNOME: the user's click is the test's call.
open_window wayland --title first || fail "a Wayland window opens"
first=$WINDOW_PID
gnome_activate_pid "$first"
e2e_wait_until 10 gnome_has_focus "$first" || fail "the first window takes the focus"
open_window wayland --title second || fail "a second Wayland window opens"
gnome_set_overview true
e2e_wait_until 10 gnome_overview_active
front=$(gnome_front_owner)

expect_status "the front window's owner, from the overview" 0 "$NOBODY"
expect_focus "the front window's owner has the focus" "$front"
gnome_overview_hidden() { ! gnome_overview_active; }
check "the overview is hidden (after its animation)" e2e_wait_until 10 gnome_overview_hidden

expect_status "the caller's own window in front" 2 "$front"
expect_focus "the focus stays after status 2" "$front"

# Only focusback may call the extension. A process whose executable is not
# among the extension's callers is refused, whatever its name; so is a listed
# one that others than its owner may rewrite. Each impostor is a copy of gdbus.
mkdir -p "$E2E_DIR/impostor" "$E2E_DIR/listed"
for program in impostor/gdbus impostor/focusback listed/focusback; do cp "$GDBUS" "$E2E_DIR/$program"; done
chmod 775 "$E2E_DIR/listed/focusback"
impostor_call() {  # impostor_call PROGRAM METHOD [ARG...]
    timeout 5 "$E2E_DIR/$1" call --session --dest "$GNOME_BUS_NAME" --object-path "$GNOME_OBJECT_PATH" \
        --method "$GNOME_BUS_NAME.$2" "${@:3}" 2>&1
}
back_window=$(gnome_window_of "$first")
for impostor_case in "another program:impostor/gdbus" "a program named focusback elsewhere:impostor/focusback" \
    "a listed program that others may rewrite:listed/focusback"; do
    IFS=: read -r name program <<<"$impostor_case"
    for method in ListWindows Activate; do
        arguments=()
        [ $method = Activate ] && arguments=("uint64 $back_window")
        out=$(impostor_call "$program" $method "${arguments[@]}")
        status=$?
        if [ $status -ne 0 ] && grep -q 'AccessDenied' <<<"$out"; then
            pass "$name calls $method: refused"
        else
            fail "$name calls $method: refused" "status $status: $out"
        fi
    done
done
expect_focus "the impostors moved no focus" "$front"
chmod 755 "$E2E_DIR/listed/focusback"
check "the listed program, once only its owner may change it, is answered" \
    eval 'impostor_call listed/focusback ListWindows | grep -q "^(\[("'
expect_status "focusback is answered after the impostors" 0 "$NOBODY"

# Windows in front that are no ordinary window of a regular application,
# each of them with the focus in turn, are passed over.
open_window x --type utility --title palette
utility=$WINDOW_PID
open_window x --type dock --title panel
open_window x --state skip-taskbar --title helper
helper=$WINDOW_PID
open_window wayland --minimize --title minimised
check "the minimised window is listed as minimised" eval "gnome_call ListWindows | grep -qE \"[ (]$WINDOW_PID, 'normal', false, true\""
for pid in "$utility" "$helper"; do
    gnome_activate_pid "$pid"
    e2e_wait_until 10 gnome_has_focus "$pid"
    expect_status "focus on a $([ "$pid" = "$utility" ] && echo utility || echo skip-taskbar) window, others in front" 0 "$NOBODY"
    expect_focus "the ordinary window's owner has the focus again" "$front"
done

# A window whose client has not drawn its first frame yet is listed, in front
# of the others, but the shell does not show it: it is passed over.
e2e_spawn "$WAYLAND_TEST_WINDOW" --no-buffer --title undrawn >"$E2E_DIR/undrawn" 2>>"$E2E_DIR/clients.log"
undrawn=$!
undrawn_listed() { [ -n "$(gnome_window_of "$undrawn" normal)" ]; }
e2e_wait_until 15 undrawn_listed || fail "an undrawn window is listed"
expect_status "an undrawn window in front of the others" 0 "$NOBODY"
expect_focus "the shown window's owner has the focus, not the undrawn one's" "$front"
e2e_stop "$undrawn"

# GTK applications, as users have them: one with two windows, whose front-most
# window is the one activated; one with a modal dialog, which is a dialog.
open_app() {  # open_app WINDOWS ARGS...: sets APP_PID
    local count=$1 out="$E2E_DIR/app.$RANDOM$RANDOM"
    shift
    e2e_spawn env GDK_BACKEND=wayland gjs "$GTK_TEST_APP" "$@" >"$out" 2>>"$E2E_DIR/clients.log"
    APP_PID=$!
    # gjs and GTK take seconds to start on a busy machine; one that exits fails at once.
    e2e_wait_until 30 eval "[ -s '$out' ] || ! e2e_running $APP_PID" && [ -s "$out" ] &&
        e2e_wait_until 15 gnome_windows_settled "$APP_PID" "$count"
}
for app_case in "two windows:2:back front" "a modal dialog:2:--dialog main"; do
    IFS=: read -r name count args <<<"$app_case"
    # shellcheck disable=SC2086
    open_app "$count" $args || fail "$name: the GTK application shows its windows"
    gnome_activate_pid "$helper"  # the focus goes to a window that is passed over
    e2e_wait_until 10 gnome_has_focus "$helper"
    front_window=$(gnome_window_of "$APP_PID" normal) before=$(gnome_call ListWindows)
    expect_status "$name: the application in front" 0 "$NOBODY"
    expect_focus "$name: the application has the focus" "$APP_PID"
    if [ "$(gnome_window_of "$APP_PID" normal)" = "$front_window" ]; then
        pass "$name: its front-most window is the one activated"
    else
        fail "$name: its front-most window is the one activated" "before: $before; after: $(gnome_call ListWindows)"
    fi
    e2e_stop "$APP_PID"
done

# A shell that has stopped answering: every call is bounded.
kill -STOP "$GNOME_SHELL_PID"
expect_status "a shell that does not answer" 1 "$NOBODY"
check "it gives up within a few seconds" test "$ELAPSED_MS" -lt 3000
kill -CONT "$GNOME_SHELL_PID"

# Disabled at run time (as the lock screen does), the extension lets its name
# go, and focusback sees no desktop.
gnome_set_extension_enabled false
e2e_wait_until 15 gnome_name_released
expect_at_once "the extension disabled"
gnome_set_extension_enabled true
e2e_wait_until 15 gnome_extension_owns_name
expect_status "the extension enabled again" 0 "$NOBODY"
gnome_stop_shell

# --- the shell without the extension --------------------------------------------
start_shell bare --no-extension
open_window x --title behind || fail "an X window opens"
open_window wayland --title lonely || fail "a Wayland window opens"
expect_at_once "the extension not installed"
# The X11 backend alone (only DISPLAY names the desktop) sees the X window of
# the shell's XWayland, not the Wayland window in front of it: no answer.
said=$("$XWAYLAND_VERDICT" "$DISPLAY")
check "the XWayland check knows the shell's XWayland (said $said)" test "$said" = xwayland
WAYLAND_DISPLAY= XDG_RUNTIME_DIR= expect_status "X11 alone under XWayland, a Wayland window in front" 1 "$NOBODY"

# Another process takes the extension's name and answers as it would.
e2e_spawn gjs -c "$(gnome_impostor_script "$WINDOW_PID")" >"$E2E_DIR/impostor.log" 2>>"$E2E_DIR/clients.log"
e2e_wait_until 15 gnome_name_has_owner || fail "the impostor takes the name"
expect_at_once "the name owned by another process than the shell"
check "the impostor was never called" test ! -s "$E2E_DIR/impostor.log"
gnome_stop_shell

e2e_finish
