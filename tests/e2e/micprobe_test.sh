#!/usr/bin/env bash
# micprobe against real sound servers, PulseAudio and PipeWire: who appears,
# who does not, and what happens when there is no server or one that never
# answers.
#   micprobe_test.sh MICPROBE PULSE_RECORDER
MICPROBE=$1
RECORDER=$2
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/pulse_server.sh"

OUT="$E2E_DIR/out" ERR="$E2E_DIR/err" CLIENT_LOG="$E2E_DIR/clients.log"

# Runs micprobe with nothing but a runtime folder and an empty HOME of its own.
run_micprobe() {
    local runtime=$1
    PROBE_HOME="$E2E_DIR/probe-home"
    rm -rf "$PROBE_HOME"
    mkdir -p "$PROBE_HOME"
    e2e_timed timeout 5 env -i PATH="$PATH" HOME="$PROBE_HOME" XDG_RUNTIME_DIR="$runtime" "$MICPROBE" \
        >"$OUT" 2>"$ERR" </dev/null
}

# Standard output is one line, standard error is empty, HOME is left empty.
check_quiet_and_clean() {
    local name=$1
    check "$name: one line on standard output" test "$(wc -l <"$OUT")" -eq 1 -a "$(tail -c1 "$OUT" | od -An -c | tr -d ' ')" = '\n'
    check "$name: nothing on standard error" test ! -s "$ERR"
    check "$name: HOME left as it was" test -z "$(ls -A "$PROBE_HOME")"
}

expect_empty_report() {
    local name=$1 runtime=$2
    run_micprobe "$runtime"
    local status=$?
    check "$name: exit status 0" test "$status" -eq 0
    check "$name: reports []" test "$(cat "$OUT")" = "[]"
    check_quiet_and_clean "$name"
}

# Each live recorder of the microphone appears once with its own pid, name and path.
expect_recorder() {
    local label=$1 pid=$2 bundle=$3
    local exe expected actual
    exe=$(readlink "/proc/$pid/exe")
    expected=$(jq -cSn --argjson pid "$pid" --arg path "$exe" --arg name "${exe##*/}" --arg bundle "$bundle" \
        '{pid: $pid, name: $name, path: $path} + (if $bundle == "" then {} else {bundleId: $bundle} end)')
    actual=$(jq -cS --argjson pid "$pid" '[.[] | select(.pid == $pid)]' "$OUT")
    check "$label appears once with its pid, name and path" test "$actual" = "[$expected]"
}

# The cases every sound server must pass; $1 names it.
recorder_cases() {
    local server=$1
    local first
    first=$(e2e_spawned)
    if ! "${server}_start_server"; then
        fail "$server starts" "$(tail -5 "$E2E_DIR/$server.log" 2>/dev/null)"
        e2e_stop_since "$first"
        return
    fi
    expect_empty_report "$server without recorders" "$PULSE_RUNTIME"

    local native=""
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=microphone /dev/null 2>>"$CLIENT_LOG"
    local parecord=$!
    e2e_spawn "${PULSE_CLIENT[@]}" sox -q -t pulseaudio microphone -t raw /dev/null 2>>"$CLIENT_LOG"
    local sox=$!
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --app-id org.example.E2ERecorder 2>>"$CLIENT_LOG"
    local own=$!
    local live=3
    if [ "$server" = pipewire ]; then
        # A native PipeWire client: the server vouches for its pid.
        e2e_spawn "${PULSE_CLIENT[@]}" pw-record --target microphone /dev/null 2>>"$CLIENT_LOG"
        native=$!
        live=4
    fi
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=speakers.monitor /dev/null 2>>"$CLIENT_LOG"
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --peak 2>>"$CLIENT_LOG"
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --corked 2>>"$CLIENT_LOG"
    local streams=$((live + 3))
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    e2e_wait_until 10 streams_ready || fail "$server: $streams recording streams open" "$(pulse_client pactl list short source-outputs)"
    # PipeWire links a new stream to its source a moment after it opens.
    all_live() { run_micprobe "$PULSE_RUNTIME" && [ "$(jq length "$OUT")" -ge "$live" ]; }
    e2e_wait_until 5 all_live

    run_micprobe "$PULSE_RUNTIME"
    check "$server recorders: exit status 0" test $? -eq 0
    check_quiet_and_clean "$server recorders"
    check "$server recorders: output parses as a JSON array" jq -e 'type == "array"' "$OUT" >/dev/null
    expect_recorder "$server: parecord" "$parecord" ""
    expect_recorder "$server: sox" "$sox" ""
    expect_recorder "$server: own recorder" "$own" "org.example.E2ERecorder"
    [ -n "$native" ] && expect_recorder "$server: pw-record" "$native" ""
    check "$server: monitor, level-meter and corked streams do not appear" test "$(jq length "$OUT")" -eq "$live"
    check "$server: slashes are escaped in the raw output" grep -q '"path":"\\/' "$OUT"

    # A recorder that stops is gone from the next report.
    e2e_stop "$sox"
    gone() { run_micprobe "$PULSE_RUNTIME" && [ "$(jq length "$OUT")" -eq $((live - 1)) ]; }
    check "$server: a stopped recorder is gone" e2e_wait_until 5 gone

    # A reader that goes away before the report is written does not change the status.
    env -i PATH="$PATH" HOME="$PROBE_HOME" XDG_RUNTIME_DIR="$PULSE_RUNTIME" "$MICPROBE" 2>"$ERR" | true
    check "$server: reader gone early: exit status 0" test "${PIPESTATUS[0]}" -eq 0

    e2e_stop "$PULSE_DAEMON_PID"
    expect_empty_report "$server stopped" "$PULSE_RUNTIME"
    e2e_stop_since "$first"
}

# --- no server at all -------------------------------------------------------
mkdir -p "$E2E_DIR/no-server"
expect_empty_report "no server" "$E2E_DIR/no-server"
check "no server: answers at once (${ELAPSED_MS} ms)" test "$ELAPSED_MS" -lt 900

# --- a socket that accepts and never answers ---------------------------------
mkdir -p "$E2E_DIR/hung/pulse"
e2e_spawn python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8)
conns = []
while True: conns.append(s.accept()[0])
' "$E2E_DIR/hung/pulse/native"
e2e_wait_until 5 test -S "$E2E_DIR/hung/pulse/native"
expect_empty_report "hung server" "$E2E_DIR/hung"
# One second for connecting and every query; the rest is slack for a busy machine.
check "hung server: gives up after its deadline (${ELAPSED_MS} ms)" test "$ELAPSED_MS" -ge 900 -a "$ELAPSED_MS" -lt 3000

# --- real servers with recorders of every kind --------------------------------
recorder_cases pulse
recorder_cases pipewire

e2e_finish
