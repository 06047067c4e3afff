# SPDX-License-Identifier: MIT
# Shared by the end-to-end scripts: a private work folder, processes that are
# always stopped by pid on exit, bounded waits, and a pass/fail tally.
set -u

E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/e2e.XXXXXX")
E2E_PIDS=()
E2E_PASSED=0
E2E_FAILED=0

# True while the process runs; a zombie waiting to be reaped has ended.
e2e_running() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [ "${stat%% *}" != Z ]
}

# A process's start time (clock ticks since boot): with its pid, it names the
# process for good, since a pid is given to another process once it ends.
e2e_start_time() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    # shellcheck disable=SC2086
    set -- $stat
    echo "${20}"
}
declare -A E2E_STARTED=()

# Stops a process: politely, then, after a second, for sure. A pid we spawned
# whose process has ended may already belong to another process: that one is
# left alone.
e2e_stop() {
    if [ -n "${E2E_STARTED[$1]+set}" ] && [ "$(e2e_start_time "$1")" != "${E2E_STARTED[$1]}" ]; then
        wait "$1" 2>/dev/null
        return 0
    fi
    kill -TERM "$1" 2>/dev/null
    local tries=50
    while ((tries-- > 0)) && e2e_running "$1"; do sleep 0.02; done
    kill -KILL "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

# Stops every process spawned since `e2e_spawned` printed its count.
e2e_spawned() { echo "${#E2E_PIDS[@]}"; }
e2e_stop_since() {
    local i
    for ((i = ${#E2E_PIDS[@]} - 1; i >= $1; i--)); do e2e_stop "${E2E_PIDS[i]}"; done
}

e2e_cleanup() {
    local pid
    for pid in "${E2E_PIDS[@]}"; do
        [ -n "${E2E_STARTED[$pid]+set}" ] && [ "$(e2e_start_time "$pid")" != "${E2E_STARTED[$pid]}" ] && continue
        kill -TERM "$pid" 2>/dev/null
    done
    for pid in "${E2E_PIDS[@]}"; do e2e_stop "$pid"; done
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM

# Runs a command in the background and remembers its pid in $! for cleanup.
e2e_spawn() {
    "$@" &
    E2E_PIDS+=("$!")
    E2E_STARTED[$!]=$(e2e_start_time "$!")
}

# Microseconds since the epoch, from the shell itself where it can (bash 5).
e2e_now_us() {
    local now=${EPOCHREALTIME:-}
    if [ -n "$now" ]; then echo "$((10#${now/[.,]/}))"; else echo "$(($(date +%s%N) / 1000))"; fi
}
E2E_START_US=$(e2e_now_us)
# Seconds since the script started, for the progress lines.
e2e_elapsed() {
    local us=$(($(e2e_now_us) - E2E_START_US))
    printf '%d.%ds' $((us / 1000000)) $((us / 100000 % 10))
}

# Polls a condition every 50 ms until it holds or $1 seconds of wall time
# have passed: a condition that is slow to evaluate on a busy machine makes
# fewer tries, never a longer wait. The condition is evaluated once more
# after the deadline, so a slow last try still counts.
e2e_wait_until() {
    local seconds=$1
    shift
    local deadline=$(($(e2e_now_us) + seconds * 1000000))
    while true; do
        "$@" && return 0
        (($(e2e_now_us) < deadline)) || return 1
        sleep 0.05
    done
}

# Runs a command, sets ELAPSED_MS to its wall time, and returns its status.
e2e_timed() {
    local start status
    start=$(date +%s%N)
    "$@"
    status=$?
    ELAPSED_MS=$((($(date +%s%N) - start) / 1000000))
    return $status
}

# Each result line ends with the time since the start, to show where a slow run spent it.
pass() { E2E_PASSED=$((E2E_PASSED + 1)); echo "ok - $1 [$(e2e_elapsed)]"; }
fail() { E2E_FAILED=$((E2E_FAILED + 1)); echo "not ok - $1 [$(e2e_elapsed)]"; [ -n "${2:-}" ] && echo "    $2"; return 0; }
# A progress line between results: what the script is starting now.
e2e_progress() { echo "# $1 [$(e2e_elapsed)]"; }
check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}

e2e_finish() {
    echo "$E2E_PASSED passed, $E2E_FAILED failed in $(e2e_elapsed)"
    [ "$E2E_FAILED" -eq 0 ]
}

# XWayland's socket folder, as the system's own setup makes it: world-writable
# and sticky. KWin does not create it, and mutter refuses one others cannot
# write to; a fresh machine may have none until some X server made it.
e2e_allow_xwayland_socket() {
    [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
    [ -w /tmp/.X11-unix ] && [ "$(stat -c %u /tmp/.X11-unix)" = 0 ] && [ "$(id -u)" = 0 ] &&
        [ "$(stat -c %a /tmp/.X11-unix)" != 1777 ] && chmod 1777 /tmp/.X11-unix
    return 0
}
