# SPDX-License-Identifier: MIT
# A real sway, headless, on a private Wayland socket and IPC socket, as the
# test user; and our Wayland test client on it. Sets WAYLAND_DISPLAY,
# SWAYSOCK and XDG_RUNTIME_DIR for this script only.
#   sway_start_server [--xwayland]      sway_stop_server
# With --xwayland, sway starts its XWayland at once; SWAY_X_DISPLAY is its
# display, as sway gives it to the programs it runs.
#   needs harness.sh and test_user.sh

sway_start_server() {
    e2e_test_user || return 1
    SWAY_STARTS=$((${SWAY_STARTS:-0} + 1))
    SWAY_RUNTIME=$(e2e_user_runtime_dir "sway-run-$SWAY_STARTS") || return 1
    local config="$E2E_DIR/sway-$SWAY_STARTS.config" xwayland=disable
    [ "${1:-}" = --xwayland ] && xwayland=force && e2e_allow_xwayland_socket
    # No bar: the tree holds our test clients alone.
    printf 'xwayland %s\n' "$xwayland" >"$config"
    chmod 644 "$config"
    e2e_spawn "${AS_TEST_USER[@]}" env -i PATH="$PATH" HOME="$SWAY_RUNTIME" XDG_RUNTIME_DIR="$SWAY_RUNTIME" \
        WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$config" >"$E2E_DIR/sway.log" 2>&1
    SWAY_PID=$!
    e2e_wait_until 30 sway_sockets_ready || return 1
    export XDG_RUNTIME_DIR="$SWAY_RUNTIME"
    export WAYLAND_DISPLAY SWAYSOCK
    unset DISPLAY
    e2e_wait_until 15 sway_msg -t get_version || return 1
    [ "$xwayland" = force ] || return 0
    e2e_wait_until 15 sway_read_x_display || return 1
    e2e_wait_until 15 env DISPLAY="$SWAY_X_DISPLAY" "${AS_TEST_USER[@]}" xprop -root >/dev/null 2>&1
}

# DISPLAY as sway sets it for what it runs, once its XWayland is ready.
sway_read_x_display() {
    local file="$SWAY_RUNTIME/x-display"
    sway_msg exec "echo \$DISPLAY >$file.new && mv $file.new $file"
    sleep 0.1
    SWAY_X_DISPLAY=$(cat "$file" 2>/dev/null)
    [ -n "$SWAY_X_DISPLAY" ]
}

sway_stop_server() {
    e2e_stop "$SWAY_PID"
    unset WAYLAND_DISPLAY SWAYSOCK
}

# The pid of the test user's XWayland on SWAY_X_DISPLAY (wlroots does not keep it as sway's child).
sway_xwayland_pid() {
    ps -u "$TEST_USER" -o pid=,args= | awk -v display="$SWAY_X_DISPLAY" '$2 ~ /Xwayland$/ && $3 == display { print $1; exit }'
}

sway_sockets_ready() {
    WAYLAND_DISPLAY=$(cd "$SWAY_RUNTIME" && ls wayland-[0-9]* 2>/dev/null | grep -v lock | head -1)
    SWAYSOCK=$(ls "$SWAY_RUNTIME"/sway-ipc.*.sock 2>/dev/null | head -1)
    [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ]
}

sway_msg() { "${AS_TEST_USER[@]}" swaymsg "$@" >/dev/null 2>&1; }
sway_json() { "${AS_TEST_USER[@]}" swaymsg -r "$@" 2>/dev/null; }

# The pid of the focused view, 0 when none has the focus.
sway_focused_pid() {
    sway_json -t get_tree | jq '[.. | objects | select(.focused == true) | .pid // 0] | first // 0'
}

# Opens a test window as the test user and waits until sway shows it; sets WINDOW_PID.
wayland_open_window() {
    local out="$E2E_DIR/wwindow.$RANDOM$RANDOM"
    e2e_spawn "${AS_TEST_USER[@]}" "$WAYLAND_TEST_WINDOW" "$@" >"$out" 2>>"$E2E_DIR/wwindow.log"
    WINDOW_PID=$!
    e2e_wait_until 15 grep -q mapped "$out"
}
