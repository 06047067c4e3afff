#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# micprobe naming recorders whose claims the kernel does not confirm (a pid
# of another namespace, a pid no process has) by the connections they hold,
# against real sound servers: while other micprobes run at the same moment,
# and among a crowd of idle processes, where the walk over every process
# must end by the run's deadline.
#   micprobe_elimination_test.sh MICPROBE PULSE_RECORDER PROCESS_CROWD
# MICPROBE_CROWD sets the crowd's size (20000).
MICPROBE=$(readlink -f "$1")
RECORDER=$(readlink -f "$2")
CROWD_TOOL=$(readlink -f "$3")
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/pulse_server.sh"

OUT="$E2E_DIR/out" CLIENT_LOG="$E2E_DIR/clients.log"
CROWD=${MICPROBE_CROWD:-20000}
BUDGET_US=1000000
# What a run may take beyond its budget, for the start and end of a process
# on a loaded machine: a run that waited on something unbounded takes longer.
SLACK_US=1500000
mkdir -p "$E2E_DIR/probe-home"

# One run into FILE, with FILE.run holding "STATUS MICROSECONDS PID"; the
# prefix (taskset) and env exec the run, so its pid is micprobe's.
run_into() {  # run_into FILE [COMMAND PREFIX...]
    local file=$1
    shift
    local start=${EPOCHREALTIME/[.,]/}
    "$@" env -i PATH="$PATH" HOME="$E2E_DIR/probe-home" XDG_RUNTIME_DIR="$PULSE_RUNTIME" "$MICPROBE" \
        >"$file" 2>/dev/null </dev/null &
    local pid=$!
    wait "$pid"
    echo "$? $((${EPOCHREALTIME/[.,]/} - start)) $pid" >"$file.run"
}

# The record of one process, as jq sorts it; and a report of several.
record_of() { jq -cSn --argjson pid "$1" --arg path "$(readlink "/proc/$1/exe")" '{pid: $pid, name: ($path | sub(".*/"; "")), path: $path}'; }
report_of() {
    local pid records=()
    for pid in "$@"; do records+=("$(record_of "$pid")"); done
    printf '%s\n' "${records[@]}" | jq -cSs 'sort_by(.pid)'
}
sorted() { jq -cS 'sort_by(.pid)' "$1" 2>/dev/null; }

# COUNT runs at once, ROUNDS times, each with the command prefix given
# (taskset, say). Each run must give the whole report, or [] once its budget
# is spent (a run that could not finish in time), and end by its budget and
# the slack; never a report with a recorder missing, never late. Beside the
# whole report, a run may name another run of the same round that the
# machine kept from naming itself in time: an idle client that cannot be
# told from the liar, which the rules name rather than hide the liar.
runs_at_once() {  # runs_at_once LABEL COUNT ROUNDS EXPECTED [PREFIX...]
    local label=$1 count=$2 rounds=$3 expected=$4
    shift 4
    local whole=0 late_empty=0 wrong=0 with_other_run=0 slowest=0 example="" round i status took pid pids runs
    for ((round = 0; round < rounds; round++)); do
        pids=()
        for ((i = 0; i < count; i++)); do
            run_into "$E2E_DIR/at-once.$i" "$@" &
            pids+=($!)
        done
        wait "${pids[@]}"
        runs=()
        for ((i = 0; i < count; i++)); do
            read -r status took pid <"$E2E_DIR/at-once.$i.run"
            runs+=("$pid")
        done
        local others
        others=$(printf '%s\n' "${runs[@]}" | jq -cs .)
        for ((i = 0; i < count; i++)); do
            read -r status took pid <"$E2E_DIR/at-once.$i.run"
            ((took > slowest)) && slowest=$took
            if ((status != 0 || took >= BUDGET_US + SLACK_US)); then
                wrong=$((wrong + 1))
                example="status $status after $((took / 1000)) ms"
            elif [ "$(sorted "$E2E_DIR/at-once.$i")" = "$expected" ]; then
                whole=$((whole + 1))
            elif [ "$(jq -cS --argjson runs "$others" '[.[] | select(.pid as $p | $runs | index($p) | not)] | sort_by(.pid)' \
                "$E2E_DIR/at-once.$i" 2>/dev/null)" = "$expected" ]; then
                with_other_run=$((with_other_run + 1))
            elif [ "$(cat "$E2E_DIR/at-once.$i")" = "[]" ] && ((took >= BUDGET_US)); then
                late_empty=$((late_empty + 1))
            else
                wrong=$((wrong + 1))
                example="after $((took / 1000)) ms: $(cat "$E2E_DIR/at-once.$i")"
            fi
        done
    done
    rm -f "$E2E_DIR"/at-once.*
    local counts="$whole whole, $with_other_run whole with another run named, $late_empty [] after the budget"
    counts+=", $wrong other; slowest $((slowest / 1000)) ms"
    if ((wrong == 0)); then pass "$label ($counts)"; else fail "$label" "$counts, as: $example"; fi
}

# Until a lone run shows the report.
shows() { run_into "$OUT" && [ "$(sorted "$OUT")" = "$1" ]; }

# The recorders that only elimination names: one in a pid and user namespace
# of its own, which states its pid there, and one that states a pid no
# process has; an honest one beside them.
start_hidden_recorders() {
    local streams=$(($(pulse_recording_streams) + 3))
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=microphone /dev/null 2>>"$CLIENT_LOG"
    HONEST=$!
    e2e_spawn "${PULSE_CLIENT[@]}" unshare -r --pid --fork --mount-proc parecord --device=microphone /dev/null \
        2>>"$CLIENT_LOG"
    NAMESPACED_UNSHARE=$!
    e2e_spawn "${PULSE_CLIENT[@]}" PULSE_PROP="application.process.id=999999" parecord --device=microphone /dev/null \
        2>>"$CLIENT_LOG"
    LIAR=$!
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    e2e_wait_until 30 streams_ready || return 1
    NAMESPACED=$(pgrep -P "$NAMESPACED_UNSHARE" | head -1)
    [ -n "$NAMESPACED" ] || return 1
    # unshare's child is the recorder, pid 1 of its namespace.
    [ "$(awk '/^NSpid:/ { print $NF }' "/proc/$NAMESPACED/status")" = 1 ]
}

concurrency_cases() {
    local server=$1 first
    first=$(e2e_spawned)
    if ! "${server}_start_server"; then
        fail "$server starts" "$(tail -5 "$E2E_DIR/$server.log" 2>/dev/null)"
        e2e_stop_since "$first"
        return
    fi
    if ! start_hidden_recorders; then
        fail "$server: a namespaced recorder and a liar record" "$(tail -3 "$CLIENT_LOG")"
        e2e_stop_since "$first"
        return
    fi
    local expected
    expected=$(report_of "$HONEST" "$NAMESPACED" "$LIAR")
    if e2e_wait_until 15 shows "$expected"; then
        pass "$server: a lone run names the namespaced recorder and the liar"
    else
        fail "$server: a lone run names the namespaced recorder and the liar" "got $(cat "$OUT")"
    fi
    runs_at_once "$server: 2 micprobes at once, 10 times, each name them" 2 10 "$expected"
    runs_at_once "$server: 20 micprobes at once, 3 times, each name them" 20 3 "$expected"
    e2e_stop_since "$first"
}

# The walk over every process, among a crowd of idle ones, with a liar.
crowd_cases() {
    local first
    first=$(e2e_spawned)
    if ! pulse_start_server; then
        fail "pulse starts" "$(tail -5 "$E2E_DIR/pulse.log" 2>/dev/null)"
        e2e_stop_since "$first"
        return
    fi
    local streams=$(($(pulse_recording_streams) + 2))
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=microphone /dev/null 2>>"$CLIENT_LOG"
    local honest=$!
    e2e_spawn "${PULSE_CLIENT[@]}" PULSE_PROP="application.process.id=999999" parecord --device=microphone /dev/null \
        2>>"$CLIENT_LOG"
    local liar=$!
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    e2e_wait_until 30 streams_ready || fail "crowd: the recorders record" "$(tail -3 "$CLIENT_LOG")"
    local expected
    expected=$(report_of "$honest" "$liar")
    e2e_wait_until 15 shows "$expected" || fail "crowd: a lone run names the liar before the crowd" "got $(cat "$OUT")"

    # The crowd must leave room for everything else the machine runs.
    local room
    room=$(($(cat /proc/sys/kernel/pid_max) - $(find /proc -maxdepth 1 -name '[0-9]*' | wc -l)))
    if ((room < CROWD + 5000)); then
        echo "ok - crowd of $CROWD # SKIP room for $room more processes only (kernel.pid_max)"
        e2e_stop_since "$first"
        return
    fi
    local pid_file="$E2E_DIR/crowd.pids" started=${EPOCHREALTIME/[.,]/}
    e2e_spawn "$CROWD_TOOL" "$CROWD" "$pid_file"
    local crowd=$!
    crowd_ready() { [ "$(wc -l <"$pid_file" 2>/dev/null)" -eq "$CROWD" ] || ! e2e_running "$crowd"; }
    e2e_wait_until 120 crowd_ready
    if [ "$(wc -l <"$pid_file" 2>/dev/null)" -ne "$CROWD" ]; then
        fail "crowd: $CROWD idle processes start" "$(wc -l <"$pid_file" 2>/dev/null) did"
    else
        e2e_progress "$CROWD idle processes in $(((${EPOCHREALTIME/[.,]/} - started) / 1000)) ms"
        runs_at_once "crowd of $CROWD: single runs, each whole or [] after the budget, in time" 1 3 "$expected"
        local cpu
        cpu=$(taskset -pc $$ | sed 's/.*: //; s/[,-].*//')
        runs_at_once "crowd of $CROWD: 3 runs at once on processor $cpu, each whole or [] after the budget, in time" \
            3 3 "$expected" taskset -c "$cpu"
        stopped_walk_case "$expected"
        # A pid claimed by two clients sends micprobe looking for processes
        # of other pid namespaces that state it: a walk too, bounded alike.
        e2e_spawn "${PULSE_CLIENT[@]}" pactl subscribe >/dev/null 2>>"$CLIENT_LOG"
        local idle=$!
        e2e_wait_until 20 eval 'pulse_client pactl list short clients 2>/dev/null | grep -q pactl'
        e2e_spawn "${PULSE_CLIENT[@]}" PULSE_PROP="application.process.id=$idle application.process.binary=pactl" \
            parecord --device=microphone /dev/null 2>>"$CLIENT_LOG"
        local copier=$!
        streams=$((streams + 1))
        e2e_wait_until 30 streams_ready
        runs_at_once "crowd of $CROWD: a recorder copying an idle client's pid, each whole or [] after the budget, in time" \
            1 3 "$(report_of "$honest" "$liar" "$idle" "$copier")"
    fi
    # Each of the crowd by its pid, then the crowd's first process.
    xargs -r kill -KILL <"$pid_file" 2>/dev/null
    e2e_stop "$crowd"
    e2e_stop_since "$first"
}

# A run held up in the middle of its walk until its deadline has passed (a
# machine busy elsewhere does the same) ends with [], as every unfinished
# run does, not with what the rest of its walk would find.
stopped_walk_case() {
    local expected=$1 tries probe outcome=""
    for ((tries = 0; tries < 5; tries++)); do
        [ -z "$outcome" ] || break
        env -i PATH="$PATH" HOME="$E2E_DIR/probe-home" XDG_RUNTIME_DIR="$PULSE_RUNTIME" "$MICPROBE" \
            >"$OUT" 2>/dev/null </dev/null &
        probe=$!
        walking() { readlink "/proc/$probe/fd/"* 2>/dev/null | grep -qx /proc || ! e2e_running "$probe"; }
        e2e_wait_until 5 walking
        if kill -STOP "$probe" 2>/dev/null && readlink "/proc/$probe/fd/"* 2>/dev/null | grep -qx /proc; then
            sleep $((BUDGET_US / 1000000 + 1))
            kill -CONT "$probe"
            wait "$probe"
            outcome=$(cat "$OUT")
        else
            kill -CONT "$probe" 2>/dev/null
            wait "$probe"
        fi
    done
    if [ -z "$outcome" ]; then
        fail "crowd: a run held up in its walk past its deadline" "no run was caught walking"
    elif [ "$outcome" = "[]" ]; then
        pass "crowd: a run held up in its walk past its deadline gives []"
    else
        fail "crowd: a run held up in its walk past its deadline gives []" "got $outcome"
    fi
}

concurrency_cases pulse
concurrency_cases pipewire
crowd_cases

e2e_finish
