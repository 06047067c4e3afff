# SPDX-License-Identifier: MIT
# A real KWin, on a virtual output, with its own session bus and Wayland
# socket (and a rootless XWayland when asked). The packaged binary carries a
# file capability that a sandbox may refuse at exec, so a plain copy runs.
# Sets DBUS_SESSION_BUS_ADDRESS, WAYLAND_DISPLAY, XDG_RUNTIME_DIR and, with
# XWayland, DISPLAY, for this script only.
#   kwin_start_server [--xwayland | --wrapper]      kwin_stop_server
# With --wrapper, KWin starts as Plasma starts it: kwin_wayland_wrapper makes
# the Wayland socket (wayland-0) and hands it to the kwin_wayland it runs.
#   needs harness.sh

kwin_start_server() {
    KWIN_STARTS=$((${KWIN_STARTS:-0} + 1))
    local name="kwin-$KWIN_STARTS"
    KWIN_RUNTIME="$E2E_DIR/$name-run"
    mkdir -m 700 -p "$KWIN_RUNTIME" "$E2E_DIR/$name-home"
    mkdir -p "$E2E_DIR/kwin-bin"
    [ -x "$E2E_DIR/kwin_wayland" ] || cp "$(command -v kwin_wayland)" "$E2E_DIR/kwin_wayland" || return 1
    [ -x "$E2E_DIR/kwin-bin/kwin_wayland" ] || cp "$E2E_DIR/kwin_wayland" "$E2E_DIR/kwin-bin/kwin_wayland" || return 1

    e2e_allow_xwayland_socket
    local bus="$E2E_DIR/$name-bus"
    kwin_start_bus "$bus" || return 1
    KWIN_BUS_PID=$BUS_PID
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$bus"

    local program=("$E2E_DIR/kwin_wayland") socket=$name
    if [ "${1:-}" = --wrapper ]; then
        shift
        # The wrapper runs kwin_wayland from PATH: our copy.
        program=(kwin_wayland_wrapper)
        socket=wayland-0
    fi
    e2e_spawn env -i PATH="$E2E_DIR/kwin-bin:$PATH" HOME="$E2E_DIR/$name-home" XDG_RUNTIME_DIR="$KWIN_RUNTIME" \
        DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" KWIN_COMPOSE=Q \
        "${program[@]}" --virtual --no-lockscreen --socket "$name" "$@" >"$E2E_DIR/$name.log" 2>&1
    KWIN_PID=$!
    KWIN_LOG="$E2E_DIR/$name.log"
    export XDG_RUNTIME_DIR="$KWIN_RUNTIME" WAYLAND_DISPLAY="$socket"
    unset DISPLAY
    e2e_wait_until 30 kwin_has_scripting || return 1
    # The wrapper's kwin_wayland is stopped by its pid too.
    local child
    for child in $(ps --ppid "$KWIN_PID" -o pid= 2>/dev/null); do E2E_PIDS+=("$child"); done
    if [ "${1:-}" = --xwayland ]; then
        e2e_wait_until 30 kwin_find_xwayland || return 1
        export DISPLAY=$KWIN_XWAYLAND_DISPLAY
    fi
}

# A private session bus at PATH; sets BUS_PID.
kwin_start_bus() {
    e2e_spawn dbus-daemon --session --nofork --nopidfile --address="unix:path=$1" >>"$E2E_DIR/dbus.log" 2>&1
    BUS_PID=$!
    e2e_wait_until 20 test -S "$1"
}

kwin_has_scripting() {
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1
}

# KWin makes the X display's socket itself and holds it, XWayland running or
# not (KWin 6 starts XWayland only when the first X client connects): the
# display is the one whose socket a process of KWin's holds, from the
# kernel's socket table. The first client then has XWayland started.
kwin_find_xwayland() {
    local pid inodes="" display
    for pid in "$KWIN_PID" $(ps --ppid "$KWIN_PID" -o pid= 2>/dev/null); do
        inodes+=" $(find "/proc/$pid/fd" -lname 'socket:*' -printf '%l ' 2>/dev/null | tr -dc '0-9 ')"
    done
    display=$(awk -v inodes="$inodes" '
        BEGIN { n = split(inodes, list, " "); for (i = 1; i <= n; i++) held[list[i]] = 1 }
        $7 in held && $8 ~ /\/tmp\/\.X11-unix\/X[0-9]+$/ { sub(/.*X/, "", $8); print $8; exit }' /proc/net/unix)
    [ -n "$display" ] || return 1
    KWIN_XWAYLAND_DISPLAY=:$display
    DISPLAY=$KWIN_XWAYLAND_DISPLAY xprop -root >/dev/null 2>&1
}

kwin_stop_server() {
    # The wrapper first, so that it does not start its kwin_wayland again.
    local children child
    children=$(ps --ppid "$KWIN_PID" -o pid= 2>/dev/null)
    e2e_stop "$KWIN_PID"
    for child in $children; do e2e_stop "$child"; done
    e2e_stop "$KWIN_BUS_PID"
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
}

# Runs a piece of KWin script and prints what it passes to out(); byCaption(TEXT)
# finds a window, windows() lists them (KWin 5 and 6 names alike).
kwin_eval() {
    # Unique also when called in a subshell, whose count does not come back:
    # a name used twice would find the first one's output in the log.
    KWIN_EVALS=$((${KWIN_EVALS:-0} + 1))
    local name="e2e-eval-$BASHPID-$KWIN_EVALS" file="$E2E_DIR/eval-$BASHPID-$KWIN_EVALS.js" id
    local marker="$name:"
    cat >"$file" <<JS
(function () {
    function out(value) { print("$marker" + value + ":end"); }
    function windows() { return typeof workspace.windowList === "function" ? workspace.windowList() : workspace.clientList(); }
    function byCaption(caption) {
        var list = windows();
        for (var i = 0; i < list.length; i++) if (list[i].caption === caption) return list[i];
        return null;
    }
    function active() { return workspace.activeWindow || workspace.activeClient; }
    $1
})();
JS
    id=$(dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.loadScript \
        string:"$file" string:"$name" 2>/dev/null | awk '/int32/ {print $2}')
    [ -n "$id" ] || return 1
    dbus-send --session --print-reply --dest=org.kde.KWin "/Scripting/Script$id" org.kde.kwin.Script.run >/dev/null 2>&1 ||
        dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null 2>&1
    e2e_wait_until 10 grep -q "$marker" "$KWIN_LOG"
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.unloadScript \
        string:"$name" >/dev/null 2>&1
    grep -o -m1 "$marker.*:end" "$KWIN_LOG" | sed "s/^$marker//; s/:end\$//"
}

# The caption of the active window, "none" when no window is active.
kwin_active() { kwin_eval 'var w = active(); out(w ? w.caption : "none");'; }

kwin_is_script_loaded() {
    dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.isScriptLoaded \
        string:"$1" 2>/dev/null | grep -q 'boolean true'
}
