#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# focusback against a real X server, under real window managers and under
# none: what it activates, what it passes over, and what it leaves alone.
#   focusback_test.sh FOCUSBACK XCB_TEST_WINDOW
FOCUSBACK=$1
XCB_TEST_WINDOW=$2
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/x_server.sh"
source "$(dirname "$0")/lib/focusback_case.sh"
source "$(dirname "$0")/lib/silent_server.sh"

stop_windows() {  # everything but the servers
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        [ "$pid" = "$X_SERVER_PID" ] || [ "$pid" = "${X_WM_PID:-}" ] || e2e_stop "$pid"
    done
}

# --- usage errors need no X server ---------------------------------------------
(
    unset DISPLAY
    for args in "" "1 2" "abc" "12 3" "+" "2147483648"; do
        # shellcheck disable=SC2086
        run_focusback $args
        check "usage '$args': status 64 without DISPLAY" test "$STATUS" -eq 64
    done
    run_focusback ""
    check "empty argument: status 64" test "$STATUS" -eq 64
    exit "$E2E_FAILED"
) || E2E_FAILED=$((E2E_FAILED + $?))

# --- no X server ---------------------------------------------------------------
DISPLAY=:9999 expect_status "unreachable X server" 1 123
env -u DISPLAY "$FOCUSBACK" 123 >"$OUT" 2>"$ERR"
check "no DISPLAY: status 1" test $? -eq 1

# An X server that accepts the connection and never answers: the wait is bounded.
# It takes a free display port, tried in random order, so that two
# runs at once (the release and the sanitizer build) never share one.
e2e_spawn python3 -c '
import os, random, socket, sys
s = socket.socket()
for port in random.sample(range(6040, 6100), 60):
    try: s.bind(("127.0.0.1", port)); break
    except OSError: pass
s.listen(8)
with open(sys.argv[1] + ".new", "w") as f: f.write(str(port))
os.rename(sys.argv[1] + ".new", sys.argv[1])
conns = []
while True: conns.append(s.accept()[0])
' "$E2E_DIR/hung-port"
e2e_wait_until 15 test -s "$E2E_DIR/hung-port"
HUNG_PORT=$(cat "$E2E_DIR/hung-port" 2>/dev/null)
[ -n "$HUNG_PORT" ] || fail "an X server that never answers listens"
DISPLAY="127.0.0.1:$((HUNG_PORT - 6000))" expect_status "X server that never answers" 1 123
check "it gives up within a few seconds" test "$ELAPSED_MS" -lt 3000
# The caller's signal mask and dispositions are inherited across exec: no wait may rely on a signal.
WITHOUT_ALARMS='import os, signal, sys
signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGALRM])
signal.signal(signal.SIGALRM, signal.SIG_IGN)
os.execv(sys.argv[1], sys.argv[1:])'
DISPLAY="127.0.0.1:$((HUNG_PORT - 6000))" expect_status "X server that never answers, SIGALRM blocked and ignored" 1 \
    -- python3 -c "$WITHOUT_ALARMS" "$FOCUSBACK" 123
check "it gives up within a few seconds" test "$ELAPSED_MS" -lt 3000

x_start_server || { fail "Xvfb starts" "$(cat "$E2E_DIR/xvfb.log")"; e2e_finish; exit 1; }

# The cases every desktop must pass; $1 names the window manager or "none".
desktop_cases() {
    local wm=$1
    local with_wm=true
    [ "$wm" = none ] && with_wm=false
    active() { if $with_wm; then x_active_window; else x_focus_window; fi; }

    expect_status "$wm: no window" 1 123
    check "$wm: no window ends at once" test "$ELAPSED_MS" -lt 700

    x_open_window --title back || fail "$wm: window opens" "$(xwininfo -id "${WINDOW_ID:-0}" 2>&1 | grep -E 'Map State|error'); $(x_stacking)"
    local back_pid=$WINDOW_PID back_id=$WINDOW_ID
    # A real X client in front: xlogo sets no pid property; the X server knows its pid.
    e2e_spawn xlogo -geometry 200x200+300+300 2>/dev/null
    local front_pid=$!
    local front_id
    front_id=$(timeout 5 xdotool search --sync --limit 1 --onlyvisible --class xlogo)
    x_give_focus "$front_id"

    local before
    before=$(active)
    expect_status "$wm: caller's own window in front" 2 "$front_pid"
    check "$wm: active window unchanged after status 2" test "$(active)" = "$before"

    # The focus moves to a utility window in front; the front-most ordinary window's owner gets it back.
    # The focus is given and awaited before each run: a window manager that
    # focuses a new window a moment after mapping it would otherwise take the
    # focus away again after focusback's confirmation.
    x_open_window --type utility --title palette || fail "$wm: utility window opens"
    x_give_focus "$WINDOW_ID"
    expect_status "$wm: focus on a utility window" 0 "$NOBODY"
    check "$wm: xlogo is active again" test "$(active)" = "$front_id"

    # A nested or virtual compositor on the default socket name that the
    # session's variables do not name is not this session's desktop.
    if [ "$wm" = openbox ]; then
        local runtime="$E2E_DIR/nested-run"
        mkdir -m 700 -p "$runtime"
        silent_server_start "$runtime/wayland-0"
        x_give_focus "$WINDOW_ID"
        WAYLAND_DISPLAY= XDG_RUNTIME_DIR=$runtime expect_status "$wm: a compositor on wayland-0 that no variable names" 0 "$NOBODY"
        check "$wm: xlogo is active again, beside that compositor" test "$(active)" = "$front_id"
        e2e_stop "$SILENT_PID"
    fi

    # Transparent, dock, kept-above and skip-taskbar windows in front are passed over.
    x_open_window --opacity 0 --title invisible
    x_open_window --type dock --title panel
    x_open_window --state above --title floating
    x_open_window --state skip-taskbar --title helper
    x_give_focus "$WINDOW_ID"
    expect_status "$wm: focus on a skip-taskbar window, transparent, dock and kept-above windows in front" 0 "$NOBODY"
    check "$wm: xlogo is active after passing them over" test "$(active)" = "$front_id"

    # The focus on nothing at all.
    "$XCB_TEST_WINDOW" --focus-none
    expect_status "$wm: focus on none" 0 "$NOBODY"
    check "$wm: xlogo is active after focus on none" test "$(active)" = "$front_id"

    # A skip-taskbar dialog transient for its parent, in front of it: the dialog itself gets the focus.
    x_open_windows 2 --title editor --dialog || fail "$wm: editor and its dialog open"
    local dialog_id=${WINDOW_IDS[1]}
    x_open_window --type utility --title palette3
    x_give_focus "$WINDOW_ID"
    expect_status "$wm: skip-taskbar dialog over its parent" 0 "$NOBODY"
    check "$wm: the dialog is active, not its parent" test "$(active)" = "$dialog_id"

    # Bring the back window forward through focusback's own choice: it is in front once raised.
    if $with_wm; then
        x_give_focus "$back_id"
        x_open_window --type utility --title palette2
        x_give_focus "$WINDOW_ID"
        expect_status "$wm: the back window, now in front" 0 "$NOBODY"
        check "$wm: the back window is active" test "$(active)" = "$back_id"
        expect_status "$wm: its owner calling" 2 "$back_pid"
    fi

    stop_windows
}

# What the user sees and types into, on tiling window managers too, which
# do not raise the window they focus: two tiles (real xterms, the left one
# focused), then a floating dialog of a third process shown and not focused,
# then a client taking the input focus without the window manager. Status 0
# only with the input focus in the chosen window.
focus_cases() {
    local wm=$1 left_pid left_id side
    for side in left right; do
        e2e_spawn xterm -title "$side-xterm" -e sleep 600 2>>"$E2E_DIR/xterm.log"
        left_pid=${left_pid:-$!}
        timeout 10 xdotool search --sync --limit 1 --name "^$side-xterm\$" >"$E2E_DIR/$side-xterm" 2>/dev/null
    done
    left_id=$(cat "$E2E_DIR/left-xterm")
    # Both mapped before the focus moves, so that the window manager's own focusing of a new window comes first.
    [ -n "$left_id" ] && [ -s "$E2E_DIR/right-xterm" ] && e2e_wait_until 10 x_is_viewable "$left_id" &&
        e2e_wait_until 10 x_is_viewable "$(cat "$E2E_DIR/right-xterm")" || { fail "$wm: two xterms open"; stop_windows; return; }
    left_holds_focus() { [ "$(x_active_window)" = "$left_id" ] && [ "$(x_focus_window)" = "$left_id" ]; }
    x_give_focus "$left_id"
    e2e_wait_until 5 left_holds_focus || fail "$wm: the left xterm takes the focus"

    expect_status "$wm: left tile focused, nobody calling" 0 "$NOBODY"
    check "$wm: the left tile is active and holds the input focus" left_holds_focus
    expect_status "$wm: left tile focused, its owner calling" 2 "$left_pid"
    check "$wm: nothing moved after status 2" left_holds_focus

    NO_AT_BRIDGE=1 GDK_BACKEND=x11 e2e_spawn zenity --info --text 'a dialog' --title floating-dialog 2>>"$E2E_DIR/zenity.log"
    local dialog_id
    dialog_id=$(timeout 10 xdotool search --sync --limit 1 --onlyvisible --name '^floating-dialog$')
    [ -n "$dialog_id" ] || fail "$wm: zenity's dialog opens"
    x_give_focus "$left_id"
    expect_status "$wm: a floating dialog shown, the left tile's owner calling" 2 "$left_pid"
    check "$wm: nothing moved beside the dialog" left_holds_focus
    expect_status "$wm: a floating dialog shown, nobody calling" 0 "$NOBODY"
    check "$wm: the left tile is still active and holds the input focus" left_holds_focus

    # A launcher's pop-up takes the input focus itself; the window manager still names the left tile active.
    x_give_focus "$left_id"
    x_open_window --popup --title launcher || fail "$wm: the pop-up opens"
    local popup_pid=$WINDOW_PID popup_id=$WINDOW_ID
    popup_holds_focus() { [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$popup_id" ]; }
    e2e_wait_until 5 popup_holds_focus || fail "$wm: the pop-up holds the input focus"
    expect_status "$wm: a pop-up holds the input focus" 0 "$NOBODY"
    check "$wm: the input focus is back in the left tile" left_holds_focus
    e2e_stop "$popup_pid"

    x_give_focus "$left_id"
    "$XCB_TEST_WINDOW" --focus-none
    expect_status "$wm: a client set the input focus to none" 0 "$NOBODY"
    check "$wm: the input focus is back in the left tile after none" left_holds_focus
    stop_windows
}

e2e_progress "no window manager"
desktop_cases none

for wm in openbox fluxbox metacity; do
    e2e_progress "starting $wm"
    if ! x_start_window_manager "$wm"; then
        fail "$wm starts" "$(tail -5 "$E2E_DIR/wm.log")"
        continue
    fi
    desktop_cases "$wm"
    [ "$wm" = openbox ] && focus_cases "$wm"
    x_stop_window_manager
done

for wm in i3 herbstluftwm; do
    e2e_progress "starting $wm"
    if ! x_start_window_manager "$wm"; then
        fail "$wm starts" "$(tail -5 "$E2E_DIR/wm.log")"
        continue
    fi
    focus_cases "$wm"
    x_stop_window_manager
done

# An owner is one the X server or the kernel confirms, never a window's
# claim alone. Each server here runs without a window manager, on a display
# of its own; starts one and sets DISPLAY to it.
owner_server() {  # owner_server NAME XVFB_ARGS...
    local name=$1
    shift
    e2e_spawn Xvfb -displayfd 3 -noreset -screen 0 640x480x24 "$@" 3>"$E2E_DIR/$name-display" 2>>"$E2E_DIR/xvfb.log"
    e2e_wait_until 20 test -s "$E2E_DIR/$name-display" || return 1
    DISPLAY=":$(cat "$E2E_DIR/$name-display")"
    e2e_wait_until 20 xprop -root >/dev/null 2>&1
}
e2e_progress "owners the X server or the kernel confirm"
OWNER_CASES_FROM=$(e2e_spawned)
MAIN_DISPLAY=$DISPLAY
e2e_spawn sleep 600
CALLER=$!  # a process holding no X connection of its own

# A TCP client's window in front, claiming the caller's pid: the server names
# no pid for a TCP client, so its window is passed over.
if owner_server tcp -listen tcp; then
    x_open_window --title local-back || fail "tcp: the local window opens"
    back_id=$WINDOW_ID back_pid=$WINDOW_PID
    e2e_spawn env DISPLAY="127.0.0.1$DISPLAY" "$XCB_TEST_WINDOW" --claim-pid "$CALLER" --title tcp-front \
        >"$E2E_DIR/tcp-front" 2>>"$E2E_DIR/window.log"
    e2e_wait_until 10 test -s "$E2E_DIR/tcp-front" || fail "tcp: the TCP client's window opens"
    tcp_id=$(printf '%d' "$(head -1 "$E2E_DIR/tcp-front")")
    e2e_wait_until 10 x_is_viewable "$tcp_id"
    x_give_focus "$tcp_id"
    expect_status "a TCP client's window in front claims the caller's pid" 0 "$CALLER"
    check "the local window behind it holds the input focus" test "$(x_focus_window)" = "$back_id"
    # The same server over IPv6's loopback, its address in brackets as X writes it.
    if grep -qw lo /proc/net/if_inet6 2>/dev/null; then
        DISPLAY="[::1]$DISPLAY" expect_status "DISPLAY='[::1]:N', the local window's owner calling" 2 "$back_pid"
    fi
else
    fail "an X server listening on TCP starts"
fi

# Without X Resource a claim counts only when the kernel shows the claimed
# process holding a connection to this X server.
if owner_server no-resource -nolisten tcp -extension X-Resource; then
    x_open_window --title genuine || fail "no X Resource: the genuine window opens"
    genuine_pid=$WINDOW_PID genuine_id=$WINDOW_ID
    x_open_window --claim-pid 1 --title liar || fail "no X Resource: the window claiming pid 1 opens"
    x_give_focus "$WINDOW_ID"
    expect_status "no X Resource: a window claiming pid 1 in front, pid 1 calling" 0 1
    check "no X Resource: the genuine window holds the input focus" test "$(x_focus_window)" = "$genuine_id"
    expect_status "no X Resource: the genuine window's owner calling" 2 "$genuine_pid"
else
    fail "an X server without X Resource starts"
fi
e2e_stop_since "$OWNER_CASES_FROM"
DISPLAY=$MAIN_DISPLAY

# Many windows under openbox: the owner of 100 skip-taskbar windows in front
# is no regular application; behind them the document's owner is. Then the
# same with 1000 windows.
many_windows_case() {  # many_windows_case CROWD
    local crowd=$1 document
    [ "$crowd" -gt 0 ] && { x_open_windows "$crowd" --count "$crowd" --title crowd || fail "$crowd windows open"; }
    e2e_progress "$crowd windows open"
    x_open_window --title document
    document=$WINDOW_ID
    x_open_windows 100 --count 100 --state skip-taskbar --title helper || fail "100 skip-taskbar windows open"
    e2e_progress "100 skip-taskbar windows open"
    x_open_window --type utility --title palette
    expect_status "openbox: $((crowd + 102)) windows, 100 skip-taskbar ones in front" 0 "$NOBODY"
    check "openbox: the document behind them is active" test "$(x_active_window)" = "$document"
    stop_windows
}
e2e_progress "many windows under openbox"
x_start_window_manager openbox || fail "openbox starts" "$(tail -5 "$E2E_DIR/wm.log")"
many_windows_case 0
many_windows_case 898

# An X server that is stopped answers nothing, however well it started.
x_open_window --title plain
kill -STOP "$X_SERVER_PID"
expect_status "openbox: stopped X server" 1 "$NOBODY"
kill -CONT "$X_SERVER_PID"
check "it gives up within a few seconds" test "$ELAPSED_MS" -lt 3000
stop_windows
x_stop_window_manager

# A window the window manager will not focus: the wait runs out.
x_start_window_manager openbox || fail "openbox starts again" "$(tail -5 "$E2E_DIR/wm.log")"
x_open_window --title plain
x_open_window --no-input --title unfocusable
# The focus on a palette in front, so that the unfocusable window is the front-most ordinary one.
x_open_window --type utility --title palette
x_give_focus "$WINDOW_ID"
expect_status "openbox: window that cannot be activated" 1 "$NOBODY"
check "it waited for about 0.8 s" test "$ELAPSED_MS" -ge 750
# The X server stops answering during that wait: the wait still ends by its deadline.
e2e_spawn bash -c "sleep 0.3; kill -STOP $X_SERVER_PID"
expect_status "openbox: X server stopped during the confirmation" 1 "$NOBODY"
kill -CONT "$X_SERVER_PID"
check "it gives up within a few seconds" test "$ELAPSED_MS" -lt 3000

e2e_finish
