# SPDX-License-Identifier: MIT
# A real X server (Xvfb) on a display of its own, optionally with a real
# window manager, and helpers to read what the window manager reports.
# Sets DISPLAY for this script only.

x_start_server() {
    local displayfile="$E2E_DIR/display"
    # -noreset: a server that resets when its last client leaves drops connections
    # made meanwhile, such as the next window manager's.
    e2e_spawn Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 1024x768x24 3>"$displayfile" 2>"$E2E_DIR/xvfb.log"
    X_SERVER_PID=$!
    e2e_wait_until 20 test -s "$displayfile" || return 1
    export DISPLAY=":$(cat "$displayfile")"
    e2e_wait_until 20 xprop -root >/dev/null 2>&1
}

# Starts a window manager by name and waits for it to announce itself.
x_start_window_manager() {
    local wm=$1
    mkdir -p "$E2E_DIR/wm-home-$wm"
    case $wm in
        openbox) e2e_spawn env HOME="$E2E_DIR/wm-home-$wm" openbox --sm-disable ;;
        fluxbox)
            # Its first start shows a window about wallpaper setters unless fbsetbg quietly succeeds.
            mkdir -p "$E2E_DIR/wm-bin"
            printf '#!/bin/sh\nexit 0\n' >"$E2E_DIR/wm-bin/fbsetbg"
            chmod +x "$E2E_DIR/wm-bin/fbsetbg"
            e2e_spawn env HOME="$E2E_DIR/wm-home-$wm" PATH="$E2E_DIR/wm-bin:$PATH" fluxbox -no-slit -no-toolbar
            ;;
        i3)
            # No bar, no focus following the pointer; its IPC socket private.
            printf 'ipc-socket %s\nfocus_follows_mouse no\ndefault_border pixel 1\n' "$E2E_DIR/i3-ipc" >"$E2E_DIR/i3.conf"
            e2e_spawn env HOME="$E2E_DIR/wm-home-$wm" i3 -c "$E2E_DIR/i3.conf"
            ;;
        herbstluftwm)
            # Dialogs and utility windows float, as i3's do; a new window takes the focus.
            printf '%s\n' '#!/bin/sh' 'herbstclient set focus_follows_mouse 0' 'herbstclient rule focus=on' \
                "herbstclient rule windowtype~'_NET_WM_WINDOW_TYPE_(DIALOG|UTILITY|SPLASH)' floating=on" \
                >"$E2E_DIR/herbstluftwm-autostart"
            chmod +x "$E2E_DIR/herbstluftwm-autostart"
            e2e_spawn env HOME="$E2E_DIR/wm-home-$wm" herbstluftwm --autostart "$E2E_DIR/herbstluftwm-autostart"
            ;;
        xfwm4) e2e_spawn env HOME="$E2E_DIR/wm-home-$wm" DBUS_SESSION_BUS_ADDRESS=disabled: xfwm4 --compositor=off --sm-client-disable ;;
        metacity) e2e_spawn env HOME="$E2E_DIR/wm-home-$wm" DBUS_SESSION_BUS_ADDRESS=disabled: metacity --sm-disable ;;
        *) return 1 ;;
    esac
    X_WM_PID=$!
    # A window manager that exits (another one still holds the screen) fails at once.
    x_wm_announced() { ! e2e_running "$X_WM_PID" || x_has_window_manager; }
    e2e_wait_until 20 x_wm_announced && e2e_running "$X_WM_PID" && x_wait_until_managing
} >>"$E2E_DIR/wm.log" 2>&1

# A window manager announces itself before it handles new windows, and one
# that is still starting (openbox) drops them: probe until a window is
# managed. A dropped probe is never mapped, so each probe waits a little
# longer than the one before (1, 2, 4, 8 s): a quick retry after a drop, and
# time enough for a slow map on a busy machine, within 30 s in all.
x_wait_until_managing() {
    local deadline=$(($(e2e_now_us) + 30000000)) wait=1
    while e2e_running "$X_WM_PID"; do
        X_MAP_WAIT=$wait x_open_window --title probe
        e2e_stop "$WINDOW_PID"
        [ "$X_LAST_OPEN_OK" = yes ] && return 0
        (($(e2e_now_us) < deadline)) || break
        ((wait < 8)) && wait=$((wait * 2))
    done
    echo "no probe window was managed (window manager ${X_WM_PID} $(e2e_running "$X_WM_PID" && echo running || echo gone))"
    return 1
}

# Stops the window manager and waits until the X server has let it go, so
# that the next one can take over.
x_stop_window_manager() {
    e2e_stop "$X_WM_PID"
    X_WM_PID=
    e2e_wait_until 10 eval '! x_has_window_manager'
}

# An EWMH window manager runs while the root's check window names itself.
x_has_window_manager() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*') || return 1
    [ "$(xprop -id "$check" _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*')" = "$check" ]
}

# Window ids as decimal numbers, for comparing.
x_active_window() {
    local id
    id=$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*' | head -1)
    printf '%d\n' "${id:-0}"
}
x_focus_window() {
    local id
    id=$(xdotool getwindowfocus 2>/dev/null)
    echo "${id:-0}"
}
x_stacking() { xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null; }

# Opens a test window and waits until it is mapped (at most X_MAP_WAIT
# seconds, 10 by default); sets WINDOW_PID and WINDOW_ID.
x_open_window() {
    local out="$E2E_DIR/window.$RANDOM$RANDOM"
    X_LAST_OPEN_OK=no
    e2e_spawn "$XCB_TEST_WINDOW" "$@" >"$out"
    WINDOW_PID=$!
    # A test window that could not start fails at once.
    e2e_wait_until 10 eval "[ -s '$out' ] || ! e2e_running $WINDOW_PID" && [ -s "$out" ] || return 1
    WINDOW_ID=$(printf '%d' "$(head -1 "$out")")
    e2e_wait_until "${X_MAP_WAIT:-10}" x_is_viewable "$WINDOW_ID" && X_LAST_OPEN_OK=yes
    [ "$X_LAST_OPEN_OK" = yes ]
}
# Opens windows with one test window process (--count, --dialog) and waits
# until the last one is mapped; sets WINDOW_PID and WINDOW_IDS (decimal).
x_open_windows() {
    local expected=$1 out="$E2E_DIR/windows.$RANDOM$RANDOM" id
    shift
    e2e_spawn "$XCB_TEST_WINDOW" "$@" >"$out"
    WINDOW_PID=$!
    x_printed_ids() { [ "$(wc -l <"$1")" -ge "$2" ] || ! e2e_running "$WINDOW_PID"; }
    e2e_wait_until 60 x_printed_ids "$out" "$expected" && [ "$(wc -l <"$out")" -ge "$expected" ] || return 1
    WINDOW_IDS=()
    while read -r id; do WINDOW_IDS+=("$(printf '%d' "$id")"); done <"$out"
    e2e_wait_until 60 x_is_viewable "${WINDOW_IDS[-1]}"
}
# Moves the focus as a user would: through the window manager when one runs.
x_give_focus() {
    if x_has_window_manager; then
        timeout 5 xdotool windowactivate --sync "$1"
    else
        timeout 5 xdotool windowfocus --sync "$1"
    fi
} >/dev/null 2>&1
x_is_viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable'; }
