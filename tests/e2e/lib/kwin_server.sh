# SPDX-License-Identifier: MIT
# A real KWin, on a virtual output, with its own session bus and Wayland
# socket (and a rootless XWayland when asked). The packaged binary carries a
# file capability that a sandbox may refuse at exec, so a plain copy runs.
# Sets DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and, with
# XWayland, DISPLAY, for this script only.
#   kwin_start_server [--xwayland]      kwin_stop_server
#   needs harness.sh

kwin_start_server() {
    KWIN_STARTS=$((${KWIN_STARTS:-0} + 1))
    local name="kwin-$KWIN_STARTS"
    KWIN_RUNTIME="$E2E_DIR/$name-run"
    mkdir -m 700 -p "$KWIN_RUNTIME" "$E2E_DIR/$name-home"
    [ -x "$E2E_DIR/kwin_wayland" ] || cp "$(command -v kwin_wayland)" "$E2E_DIR/kwin_wayland" || return 1

    local bus="$E2E_DIR/$name-bus"
    e2e_spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$bus" >>"$E2E_DIR/$name-dbus.log" 2>&1
    KWIN_BUS_PID=$!
    e2e_wait_until 5 test -S "$bus" || return 1
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"

    e2e_spawn env -i PATH="$PATH" HOME="$E2E_DIR/$name-home" XDG_RUNTIME_DIR="$KWIN_RUNTIME" \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" KWIN_COMPOSE=Q \
        "$E2E_DIR/kwin_wayland" --virtual --no-lockscreen --socket "$name" "$@" >"$E2E_DIR/$name.log" 2>&1
    KWIN_PID=$!
    export XDG_RUNTIME_DIR="$KWIN_RUNTIME" WAYLAND_DISPLAY="$name"
    unset DISPLAY
    e2e_wait_until 15 kwin_has_scripting || return 1
    if [ "${1:-}" = --xwayland ]; then
        e2e_wait_until 15 kwin_find_xwayland || return 1
        export DISPLAY=$KWIN_XWAYLAND_DISPLAY
    fi
}

kwin_has_scripting() {
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# KWin starts XWayland as its child, with the display as its first argument.
kwin_find_xwayland() {
    local args
    args=$(ps --ppid "$KWIN_PID" -o args= 2>/dev/null | grep -m1 -o '^[^ ]*Xwayland :[0-9]*') || return 1
    KWIN_XWAYLAND_DISPLAY=${args##* }
    DISPLAY=$KWIN_XWAYLAND_DISPLAY xprop -root >/dev/null 2>&1
}

kwin_stop_server() {
    e2e_stop "$KWIN_PID"
    e2e_stop "$KWIN_BUS_PID"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
}
