#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# micprobe against real sound servers, PulseAudio and PipeWire: who appears,
# who does not, what it writes (nothing, in every environment), and what
# happens when there is no server, one that never answers, one that is
# flooded, and one whose replies are corrupted.
#   micprobe_test.sh MICPROBE PULSE_RECORDER
MICPROBE=$(readlink -f "$1")
RECORDER=$(readlink -f "$2")
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/pulse_server.sh"

OUT="$E2E_DIR/out" ERR="$E2E_DIR/err" CLIENT_LOG="$E2E_DIR/clients.log"
# Leak checking does not work under strace; every other sanitizer check does.
PROBE_ENV=(env -i PATH="$PATH" ASAN_OPTIONS=detect_leaks=0)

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

# The record of one process, as jq sorts it.
record_of() {  # record_of PID PATH [BUNDLE_ID]
    jq -cSn --argjson pid "$1" --arg path "$2" --arg bundle "${3:-}" \
        '{pid: $pid, name: ($path | sub(".*/"; "")), path: $path} + (if $bundle == "" then {} else {bundleId: $bundle} end)'
}

# Each live recorder of the microphone appears once with its own pid, name and path.
expect_recorder() {  # expect_recorder LABEL PID BUNDLE_ID [PATH]
    local label=$1 pid=$2 bundle=$3 exe=${4:-}
    [ -n "$exe" ] || exe=$(readlink "/proc/$pid/exe")
    local actual
    actual=$(jq -cS --argjson pid "$pid" '[.[] | select(.pid == $pid)]' "$OUT")
    check "$label appears once with its pid, name and path" test "$actual" = "[$(record_of "$pid" "$exe" "$bundle")]"
}

expect_absent() {  # expect_absent LABEL PID
    check "$1" test "$(jq --argjson pid "$2" '[.[] | select(.pid == $pid)] | length' "$OUT")" -eq 0
}

# --- writes ------------------------------------------------------------------
# The calls that create or change a file or folder. Any of them outside /dev
# and /proc fails a run, attempted or done; so does an open for writing, but
# for the library's read-write open of the valid cookie we hand it.
TRACED_CALLS=execve,open,openat,openat2,creat,mkdir,mkdirat,symlink,symlinkat,link,linkat,rename,renameat,renameat2
TRACED_CALLS+=,unlink,unlinkat,rmdir,truncate,ftruncate,fallocate,chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown
TRACED_CALLS+=,mknod,mknodat,bind,utimensat,utimes,setxattr,lsetxattr,fsetxattr,removexattr

writes_in_trace() {  # writes_in_trace LOG [COOKIE]: prints each offending call
    python3 - "$@" <<'EOF'
import re, sys
log, cookie = sys.argv[1], (sys.argv[2] if len(sys.argv) > 2 else None)
harmless = ("/dev/", "/proc/", "/memfd:", "socket:", "pipe:", "anon_inode:")
def quoted(args):
    return [bytes(s, "latin-1").decode("unicode_escape") for s in re.findall(r'"((?:[^"\\]|\\.)*)"', args)]
for line in open(log, encoding="latin-1"):
    m = re.match(r'^(?:\d+\s+)?(\w+)\((.*)\)\s+=\s+(.*)$', line.strip())
    if not m:
        continue
    call, args, result = m.groups()
    if call == "execve":
        continue
    # The library makes sure the folder of the cookie we hand it exists; it
    # does, so nothing is made.
    if call in ("mkdir", "mkdirat") and result.startswith("-1 EEXIST"):
        continue
    if call in ("open", "openat", "openat2", "creat"):
        if call != "creat" and not re.search(r"O_CREAT|O_WRONLY|O_RDWR|O_TRUNC|O_APPEND", args):
            continue
        path = quoted(args)[0]
        base = re.match(r'^\w+<([^>]*)>', args)
        if not path.startswith("/") and base:
            path = base.group(1) + "/" + path
        if path.startswith(harmless[:2]) or (path == cookie and "O_TRUNC" not in args):
            continue
    elif call in ("ftruncate", "fallocate", "fchmod", "fchown", "fsetxattr"):
        target = re.match(r'^\d+<([^>]*)>', args)
        if target and target.group(1).startswith(harmless):
            continue
    elif call != "bind":
        paths = quoted(args)
        if paths and all(p.startswith(harmless[:2]) for p in paths):
            continue
    print(line.rstrip())
EOF
}

# Where the checksum of a watched file is kept, outside the folders micprobe sees.
sum_file() { echo "$E2E_DIR/sums/$(echo "$1" | sha256sum | cut -c1-16)"; }

# Checks one traced run: status 0, the expected report, no write, and every
# cookie file as it was.
check_traced_run() {  # check_traced_run NAME STATUS EXPECTED LOG COOKIE FILES...
    local name=$1 status=$2 expected=$3 log=$4 cookie=$5
    shift 5
    check "$name: exit status 0" test "$status" -eq 0
    local actual
    actual=$(jq -cS 'sort_by(.pid)' "$OUT" 2>/dev/null)
    if [ "$actual" = "$expected" ]; then pass "$name: reports $expected"; else fail "$name: reports $expected" "got $actual"; fi
    local writes
    writes=$(writes_in_trace "$log" "$cookie")
    if [ -z "$writes" ] && grep -q execve "$log"; then pass "$name: nothing written"; else fail "$name: nothing written" "$writes"; fi
    local file
    for file in "$@"; do
        check "$name: $file unchanged" test "$(sha256sum <"$file")" = "$(cat "$(sum_file "$file")")"
    done
}

traced_row() {  # traced_row NAME EXPECTED COOKIE VARIABLE=VALUE...
    local name=$1 expected=$2 cookie=$3
    shift 3
    local log="$E2E_DIR/trace.log"
    strace -f -y -qq -o "$log" -e trace="$TRACED_CALLS" "${PROBE_ENV[@]}" "$@" "$MICPROBE" >"$OUT" 2>/dev/null </dev/null
    check_traced_run "$name" $? "$expected" "$log" "$cookie" "${WATCHED_FILES[@]}"
}

# The same in a private mount namespace whose root is read-only, for the
# environments that would make the library write to the real system. The
# system socket's folder is a private tmpfs there, with the running server's
# socket folder bound in when there is one.
namespace_row() {  # namespace_row NAME EXPECTED SERVER_RUNTIME COOKIE VARIABLE=VALUE...
    local name=$1 expected=$2 server=$3 cookie=$4
    shift 4
    local log="$E2E_DIR/trace.log"
    # The trace and the report go to descriptors opened outside: a file
    # opened for writing inside would keep the root from turning read-only.
    unshare -m bash -c '
        server=$1 calls=$2
        shift 2
        mount -t tmpfs -o mode=755 system-runtime /run && mkdir /run/pulse || exit 90
        if [ -n "$server" ]; then
            mount --bind "$server/pulse" /run/pulse && mount -o remount,bind,ro /run/pulse || exit 91
        fi
        mount -o remount,ro /run && mount -o remount,bind,ro / || exit 92
        exec strace -f -y -qq -e trace="$calls" "$@" 2>&3 >&4 3>&- 4>&- </dev/null
    ' namespace "$server" "$TRACED_CALLS" "${PROBE_ENV[@]}" "$@" "$MICPROBE" 3>"$log" 4>"$OUT"
    local status=$?
    if ((status >= 90 && status <= 92)); then
        fail "$name: a private mount namespace with a read-only root" "could not be set up ($status)"
        return
    fi
    check_traced_run "$name" "$status" "$expected" "$log" "$cookie" "${WATCHED_FILES[@]}"
}

# Every environment a caller may give, without a server ($2 empty) or with
# the one whose runtime folder is $2; $3 is what a run that reaches it reports.
write_rows() {  # write_rows LABEL SERVER_RUNTIME REPORT
    local label=$1 server=$2 report=$3
    local d="$E2E_DIR/rows"
    rm -rf "$d"
    mkdir -p "$d/home" "$d/empty-runtime" "$d/cookie-home/.config/pulse" "$d/empty-cookie-home/.config/pulse"
    head -c 256 /dev/urandom >"$d/cookie-home/.config/pulse/cookie"
    : >"$d/empty-cookie-home/.config/pulse/cookie"
    : >"$d/empty-cookie"
    WATCHED_FILES=("$d/cookie-home/.config/pulse/cookie" "$d/empty-cookie-home/.config/pulse/cookie" "$d/empty-cookie")
    local file
    mkdir -p "$E2E_DIR/sums"
    for file in "${WATCHED_FILES[@]}"; do sha256sum <"$file" >"$(sum_file "$file")"; done
    local runtime=${server:-$d/empty-runtime} reached=${report}
    [ -n "$server" ] || reached="[]"

    traced_row "$label, empty runtime folder" "[]" "" HOME="$d/home" XDG_RUNTIME_DIR="$d/empty-runtime"
    traced_row "$label, missing runtime folder" "[]" "" HOME="$d/home" XDG_RUNTIME_DIR="$d/missing/run/user"
    traced_row "$label, the user's runtime socket" "$reached" "" HOME="$d/home" XDG_RUNTIME_DIR="$runtime"
    traced_row "$label, empty cookie files" "$reached" "" HOME="$d/empty-cookie-home" XDG_RUNTIME_DIR="$runtime" \
        PULSE_COOKIE="$d/empty-cookie"
    traced_row "$label, empty cookie file in the config folder" "$reached" "" HOME="$d/empty-cookie-home" \
        XDG_RUNTIME_DIR="$runtime"
    traced_row "$label, a valid cookie" "$reached" "$d/cookie-home/.config/pulse/cookie" HOME="$d/cookie-home" \
        XDG_RUNTIME_DIR="$runtime"
    traced_row "$label, PULSE_SERVER" "$reached" "" HOME="$d/home" PULSE_SERVER="unix:$runtime/pulse/native"
    traced_row "$label, PULSE_SERVER without a socket" "[]" "" HOME="$d/home" XDG_RUNTIME_DIR="$runtime" \
        PULSE_SERVER="unix:$d/empty-runtime/native"
    # The system socket is where the server is, in the namespace.
    namespace_row "$label, XDG_RUNTIME_DIR empty, as root" "$reached" "$server" "" HOME="$d/home" XDG_RUNTIME_DIR=
    namespace_row "$label, no XDG_RUNTIME_DIR" "$reached" "$server" "" HOME="$d/home"
    # Without HOME the user's own cookie is read, where there is a valid one.
    local own_cookie
    own_cookie="$(getent passwd "$(id -u)" | cut -d: -f6)/.config/pulse/cookie"
    if [ "$(stat -c %s "$own_cookie" 2>/dev/null)" = 256 ]; then
        sha256sum <"$own_cookie" >"$(sum_file "$own_cookie")"
        WATCHED_FILES+=("$own_cookie")
    else
        own_cookie=""
    fi
    namespace_row "$label, no HOME, no XDG_RUNTIME_DIR" "$reached" "$server" "$own_cookie"
    rm -rf "$d"
}

# --- the cases of one real server ---------------------------------------------

# A recorder on a machine without a machine id: the library names the host
# instead, in the recorder's properties and in micprobe's view alike.
no_machine_id_case() {
    local server=$1
    local result
    result=$(timeout 20 unshare -m bash -c '
        for file in /etc/machine-id /var/lib/dbus/machine-id; do
            [ ! -e "$file" ] || mount --bind /dev/null "$file" || exit 90
        done
        micprobe=$1 recorder=$2 runtime=$3
        env -i PATH="$PATH" HOME="$4" XDG_RUNTIME_DIR="$runtime" "$recorder" --source microphone 2>/dev/null &
        pid=$!
        trap "kill $pid; wait $pid" EXIT
        for _ in $(seq 100); do
            env -i PATH="$PATH" XDG_RUNTIME_DIR="$runtime" "$micprobe" >"$5"
            grep -q "\"pid\":$pid," "$5" && break
            sleep 0.05
        done
        echo "$pid"
    ' namespace "$MICPROBE" "$RECORDER" "$PULSE_RUNTIME" "$E2E_DIR/client-home" "$OUT")
    if [ -n "$result" ]; then
        expect_recorder "$server, no machine id: the recorder" "$result" "" "$RECORDER"
    else
        fail "$server, no machine id: the recorder appears" "the namespace could not be set up"
    fi
}

# Many callers at once fill the server's listen queue. Each run gives the
# whole report, or, when its budget ran out under the load, [] after at
# least that budget; none gives part of the report or an early [], on any
# machine. The counts show how the load fell out on this one.
burst_case() {
    local server=$1 report=$2 runs=200 budget_us=1000000
    local pids=() i
    for ((i = 0; i < runs; i++)); do
        # The span from before the start to after the end can only be longer
        # than the run. At the lowest priority: the burst must not hold up the
        # timed runs of the tests beside it, and slower runs only give more
        # [] after the budget.
        (
            start=${EPOCHREALTIME/[.,]/}
            nice -n 19 env -i PATH="$PATH" HOME="$E2E_DIR/probe-home" XDG_RUNTIME_DIR="$PULSE_RUNTIME" "$MICPROBE" \
                >"$E2E_DIR/burst.$i" 2>/dev/null </dev/null
            echo "$? $((${EPOCHREALTIME/[.,]/} - start))" >"$E2E_DIR/burst.$i.run"
        ) &
        pids+=($!)
    done
    wait "${pids[@]}"
    local whole=0 empty_after_budget=0 wrong=0 example="" status took actual
    for ((i = 0; i < runs; i++)); do
        read -r status took <"$E2E_DIR/burst.$i.run"
        actual=$(jq -cS 'sort_by(.pid)' "$E2E_DIR/burst.$i" 2>/dev/null)
        if [ "$status" = 0 ] && [ "$actual" = "$report" ]; then
            whole=$((whole + 1))
        elif [ "$status" = 0 ] && [ "$(cat "$E2E_DIR/burst.$i")" = "[]" ] && ((took >= budget_us)); then
            empty_after_budget=$((empty_after_budget + 1))
        else
            wrong=$((wrong + 1))
            example="status $status after $((took / 1000)) ms: $(cat "$E2E_DIR/burst.$i")"
        fi
    done
    rm -f "$E2E_DIR"/burst.*
    local counts="$whole whole, $empty_after_budget [] after the budget, $wrong other"
    if [ "$wrong" -eq 0 ]; then
        pass "$server: $runs simultaneous runs give the whole report or [] after the budget ($counts)"
    else
        fail "$server: $runs simultaneous runs give the whole report or [] after the budget" "$counts, as: $example"
    fi
}

# A recorder in a pid namespace of its own whose pid there is a host
# recorder's: the client library states that pid for both, and the host
# recorder still appears, once.
namespace_claim_case() {
    local server=$1
    # Counted before the recorders connect, or one may be counted twice.
    local streams=$(($(pulse_recording_streams) + 2))
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone 2>>"$CLIENT_LOG"
    local host_recorder=$!
    # The namespace's first process sets the pid its next child gets.
    e2e_spawn unshare -p -f --kill-child --mount-proc bash -c '
        echo $(($1 - 1)) >/proc/sys/kernel/ns_last_pid || exit 1
        shift
        "$@" &
        wait' namespace "$host_recorder" "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone 2>>"$CLIENT_LOG"
    local namespaced=$!
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    if ! e2e_wait_until 30 streams_ready; then
        fail "$server: a namespaced recorder with a host recorder's pid records" "$(tail -3 "$CLIENT_LOG")"
    else
        local inner
        inner=$(pgrep -P "$(pgrep -P "$namespaced")" | head -1)
        check "$server: the namespaced recorder has the host recorder's pid there" \
            test "$(awk '/^NSpid:/ { print $NF }' "/proc/$inner/status" 2>/dev/null)" = "$host_recorder"
        has_host_recorder() { run_micprobe "$PULSE_RUNTIME" && jq -e --argjson pid "$host_recorder" 'any(.pid == $pid)' "$OUT" >/dev/null; }
        e2e_wait_until 15 has_host_recorder
        expect_recorder "$server: a host recorder whose pid a namespaced recorder states" "$host_recorder" ""
    fi
    e2e_stop "$namespaced"
    e2e_stop "$host_recorder"
    streams=$((streams - 2))
    e2e_wait_until 10 streams_ready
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
    # Its app id names no installed entry: only the client's word, it is no bundle id.
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --app-id org.example.E2ERecorder 2>>"$CLIENT_LOG"
    local own=$!
    # One process with two connections, both recording.
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --connections 2 2>>"$CLIENT_LOG"
    local twice=$!
    # Ill-formed UTF-8 in the executable's name, and an executable replaced
    # while it runs, as an upgrade does.
    local bin="$E2E_DIR/bin-$server"
    local odd="$bin/rec"$'\xff\xfe'"ord" gone="$bin/gone_rec" gone_early="$bin/early_gone_rec"
    mkdir -p "$bin"
    cp "$RECORDER" "$odd"
    cp "$RECORDER" "$gone"
    cp "$RECORDER" "$gone_early"
    e2e_spawn "${PULSE_CLIENT[@]}" "$odd" --source microphone 2>>"$CLIENT_LOG"
    local oddly_named=$!
    e2e_spawn "${PULSE_CLIENT[@]}" "$gone" --source microphone 2>>"$CLIENT_LOG"
    local replaced=$!
    # Replaced before it connects: its client names the binary as the kernel
    # shows it then, marked " (deleted)".
    e2e_spawn "${PULSE_CLIENT[@]}" "$gone_early" --source microphone --after-replaced 2>>"$CLIENT_LOG"
    local replaced_early=$!
    runs_early_gone() { [ "$(readlink "/proc/$replaced_early/exe")" = "$gone_early" ]; }
    e2e_wait_until 10 runs_early_gone || fail "$server: the recorder to be replaced starts" "$(tail -3 "$CLIENT_LOG")"
    cp "$RECORDER" "$gone_early.new" && mv "$gone_early.new" "$gone_early"
    local live=7 streams=8
    if [ "$server" = pipewire ]; then
        # A native PipeWire client: the server vouches for its pid.
        e2e_spawn "${PULSE_CLIENT[@]}" pw-record --target microphone /dev/null 2>>"$CLIENT_LOG"
        native=$!
        live=8 streams=9
    fi
    # A stream property that only pipewire-pulse acts on: PulseAudio ignores
    # it and sends this recorder real samples. (pipewire-pulse 0.3.65 ends
    # with a segmentation fault when a stream asks for it.)
    local peaks_property=""
    if [ "$server" = pulse ]; then
        e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=microphone --property=resample.peaks=true /dev/null \
            2>>"$CLIENT_LOG"
        peaks_property=$!
        streams=$((streams + 1)) live=$((live + 1))
    fi
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=speakers.monitor /dev/null 2>>"$CLIENT_LOG"
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --peak 2>>"$CLIENT_LOG"
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --corked 2>>"$CLIENT_LOG"
    # Clients that claim a pid not theirs: a live sleep's (with and without
    # naming its binary), and another recorder's.
    e2e_spawn sleep 600
    local sleeper=$!
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --property application.process.id="$sleeper" \
        --property application.process.binary=sleep 2>>"$CLIENT_LOG"
    local spoofers=($!)
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --property application.process.id="$sleeper" \
        --drop-property application.process.binary 2>>"$CLIENT_LOG"
    spoofers+=($!)
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone 2>>"$CLIENT_LOG"
    local victim=$!
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --property application.process.id="$victim" \
        --property application.process.binary="${RECORDER##*/}" 2>>"$CLIENT_LOG"
    spoofers+=($!)
    streams=$((streams + 3 + 4)) # the monitor, meter and corked streams; the spoofers and their victim
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    e2e_wait_until 30 streams_ready || fail "$server: $streams recording streams open" "$(pulse_client pactl list short source-outputs)"
    cp "$RECORDER" "$gone.new" && mv "$gone.new" "$gone"
    # PipeWire links a new stream to its source a moment after it opens.
    # The spoofers and their victim are named by the connections they hold.
    all_live() { run_micprobe "$PULSE_RUNTIME" && [ "$(jq length "$OUT")" -ge $((live + 4)) ]; }
    e2e_wait_until 15 all_live

    run_micprobe "$PULSE_RUNTIME"
    check "$server recorders: exit status 0" test $? -eq 0
    check_quiet_and_clean "$server recorders"
    check "$server recorders: output parses as a JSON array" jq -e 'type == "array"' "$OUT" >/dev/null
    expect_recorder "$server: parecord" "$parecord" ""
    expect_recorder "$server: sox" "$sox" ""
    expect_recorder "$server: own recorder" "$own" ""
    expect_recorder "$server: a process with two connections" "$twice" ""
    local repaired="$bin/rec"$'\xef\xbf\xbd\xef\xbf\xbd'"ord"
    expect_recorder "$server: ill-formed bytes in the executable's name" "$oddly_named" "" "$repaired"
    expect_recorder "$server: a replaced executable" "$replaced" "" "$gone"
    expect_recorder "$server: an executable replaced before it connected" "$replaced_early" "" "$gone_early"
    [ -n "$native" ] && expect_recorder "$server: pw-record" "$native" ""
    [ -n "$peaks_property" ] &&
        expect_recorder "$server: a recorder stating resample.peaks, which PulseAudio ignores" "$peaks_property" ""
    expect_absent "$server: a claim of a sleep's pid is not believed" "$sleeper"
    # Two clients claim the victim's pid, which holds one connection: neither
    # claim is believed, but the kernel shows who holds each connection.
    expect_recorder "$server: a pid claimed by more clients than it has connections is the victim's own" "$victim" ""
    local spoofer
    for spoofer in "${spoofers[@]}"; do
        expect_recorder "$server: a recorder that claims another's pid ($spoofer)" "$spoofer" ""
    done
    check "$server: monitor, level-meter and corked streams do not appear" test "$(jq length "$OUT")" -eq $((live + 4))
    check "$server: slashes are escaped in the raw output" grep -q '"path":"\\/' "$OUT"

    # The honest recorders alone from here on.
    for spoofer in "${spoofers[@]}" "$victim"; do e2e_stop "$spoofer"; done
    streams=$((streams - 4))
    e2e_wait_until 10 streams_ready
    honest() { run_micprobe "$PULSE_RUNTIME" && [ "$(jq length "$OUT")" -eq "$live" ]; }
    e2e_wait_until 10 honest || fail "$server: the spoofers are gone" "got $(cat "$OUT")"
    local report
    report=$(jq -cS 'sort_by(.pid)' "$OUT")

    self_claim_case "$server" "$report"
    namespace_claim_case "$server"
    liar_cases "$server" "$report"

    burst_case "$server" "$report"
    write_rows "$server" "$PULSE_RUNTIME" "$report"
    no_machine_id_case "$server"

    # A recorder that stops is gone from the next report.
    e2e_stop "$sox"
    gone() { run_micprobe "$PULSE_RUNTIME" && [ "$(jq length "$OUT")" -eq $((live - 1)) ]; }
    if e2e_wait_until 15 gone; then pass "$server: a stopped recorder is gone"; else fail "$server: a stopped recorder is gone" "got $(cat "$OUT")"; fi

    # A reader that goes away before the report is written does not change the status.
    env -i PATH="$PATH" HOME="$PROBE_HOME" XDG_RUNTIME_DIR="$PULSE_RUNTIME" "$MICPROBE" 2>"$ERR" | true
    check "$server: reader gone early: exit status 0" test "${PIPESTATUS[0]}" -eq 0

    [ "$server" = pulse ] && corrupted_replies_case

    e2e_stop "$PULSE_DAEMON_PID"
    expect_empty_report "$server stopped" "$PULSE_RUNTIME"
    e2e_stop_since "$first"
}

# micprobe's own pid is known before it runs: a shell waits, the spoofer
# connects naming the shell's pid and micprobe's binary, and the shell then
# becomes micprobe.
self_claim_case() {
    local server=$1 report=$2
    local go="$E2E_DIR/go"
    mkfifo "$go"
    # Counted before the spoofer connects, or its stream may be counted twice.
    local streams=$(($(pulse_recording_streams) + 1))
    e2e_spawn env -i PATH="$PATH" XDG_RUNTIME_DIR="$PULSE_RUNTIME" ASAN_OPTIONS=detect_leaks=0 \
        bash -c 'read -r _ <"$1"; exec "$2" >"$3" 2>/dev/null' claimed "$go" "$MICPROBE" "$OUT"
    local probe=$!
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --property application.process.id="$probe" \
        --property application.process.binary="${MICPROBE##*/}" 2>>"$CLIENT_LOG"
    local spoofer=$!
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    e2e_wait_until 30 streams_ready || fail "$server: the spoofer of micprobe's pid records" \
        "$(pulse_client pactl list short source-outputs)"
    echo go >"$go"
    wait "$probe"
    check "$server: a claim of micprobe's own pid: exit status 0" test $? -eq 0
    expect_absent "$server: a claim of micprobe's own pid is not believed" "$probe"
    check "$server: the claimant of micprobe's pid is named by its connection" \
        test "$(jq -cS 'sort_by(.pid)' "$OUT")" = "$(with_record "$report" "$spoofer")"
    e2e_stop "$spoofer"
    rm -f "$go"
}

# The report with the record of a recorder of ours added, sorted as jq sorts it.
with_record() {  # with_record REPORT PID
    jq -cS --argjson record "$(record_of "$2" "$(readlink "/proc/$2/exe")")" '. + [$record] | sort_by(.pid)' <<<"$1"
}

# Recorders whose claims the kernel does not confirm, among the honest ones:
# each is named by the connection it holds; where nothing tells which of
# several unaccounted connections records, every holder is named.
liar_cases() {
    local server=$1 report=$2
    local streams
    streams=$(pulse_recording_streams)
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    # Every run until the report shows the expected one, for a few seconds.
    shows() { run_micprobe "$PULSE_RUNTIME" && [ "$(jq -cS 'sort_by(.pid)' "$OUT")" = "$1" ]; }
    local claim liar
    for claim in "application.process.id=1" "application.process.id=2147483647" "application.process.id=$sleeper" \
        "application.process.binary=not-the-recorder" "application.process.machine_id=0123456789abcdef"; do
        e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --property "$claim" 2>>"$CLIENT_LOG"
        liar=$!
        streams=$((streams + 1))
        e2e_wait_until 30 streams_ready
        if e2e_wait_until 10 shows "$(with_record "$report" "$liar")"; then
            pass "$server: a lone recorder stating $claim is named by its connection"
        else
            fail "$server: a lone recorder stating $claim is named by its connection" "got $(cat "$OUT")"
        fi
        e2e_stop "$liar"
        streams=$((streams - 1))
        e2e_wait_until 10 streams_ready
    done

    local first second
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --property application.process.id=1 2>>"$CLIENT_LOG"
    first=$!
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --property application.process.id=1 2>>"$CLIENT_LOG"
    second=$!
    streams=$((streams + 2))
    e2e_wait_until 30 streams_ready
    if e2e_wait_until 10 shows "$(with_record "$(with_record "$report" "$first")" "$second")"; then
        pass "$server: two liars, both recording, are both named"
    else
        fail "$server: two liars, both recording, are both named" "got $(cat "$OUT")"
    fi
    # An idle liar held by another process: which connection records is not
    # known, so both holders are named rather than the recorder hidden.
    e2e_stop "$second"
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --idle --property application.process.id=1 2>>"$CLIENT_LOG"
    second=$!
    streams=$((streams - 1))
    e2e_wait_until 10 streams_ready
    if e2e_wait_until 10 shows "$(with_record "$(with_record "$report" "$first")" "$second")"; then
        pass "$server: a liar recording beside an idle liar of another process is named, with the idle one"
    else
        fail "$server: a liar recording beside an idle liar of another process is named, with the idle one" \
            "got $(cat "$OUT")"
    fi
    e2e_stop "$second"
    e2e_stop "$first"
    streams=$((streams - 1))
    e2e_wait_until 10 streams_ready

    idle_pid_claim_case "$server" "$report"

    # A liar whose connection a child shares after fork: nobody to name.
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --fork-holder \
        --property application.process.id=1 >"$E2E_DIR/holder" 2>>"$CLIENT_LOG"
    liar=$!
    streams=$((streams + 1))
    e2e_wait_until 30 streams_ready
    e2e_wait_until 10 test -s "$E2E_DIR/holder"
    local child
    child=$(cat "$E2E_DIR/holder")
    [ -n "$child" ] && E2E_PIDS+=("$child")
    # Either may be the one that records: both are named.
    if [ -n "$child" ] && e2e_wait_until 10 shows "$(with_record "$(with_record "$report" "$liar")" "$child")"; then
        pass "$server: a liar whose connection a child shares is named, with the child"
    else
        fail "$server: a liar whose connection a child shares is named, with the child" "got $(cat "$OUT")"
    fi
    e2e_stop "$liar"
    [ -n "$child" ] && e2e_stop "$child"
    streams=$((streams - 1))
    e2e_wait_until 10 streams_ready
}

# Recorders that claim the pid and binary of an idle client, as any desktop
# has (a volume applet, a player): the pid is claimed by more clients than it
# holds connections, so no claim of it is believed, and which connection
# records is not known. The recorders are named, and the idle client with
# them; one liar and two.
idle_pid_claim_case() {
    local server=$1 report=$2
    local streams
    streams=$(pulse_recording_streams)
    streams_ready() { [ "$(pulse_recording_streams)" -eq "$streams" ]; }
    shows() { run_micprobe "$PULSE_RUNTIME" && [ "$(jq -cS 'sort_by(.pid)' "$OUT")" = "$1" ]; }
    e2e_spawn "${PULSE_CLIENT[@]}" pactl subscribe >/dev/null 2>>"$CLIENT_LOG"
    local idle=$!
    subscribed() { pulse_client pactl list short clients 2>/dev/null | grep -q pactl; }
    e2e_wait_until 20 subscribed
    local liars=() expected=$report count
    for count in 1 2; do
        e2e_spawn "${PULSE_CLIENT[@]}" PULSE_PROP="application.process.id=$idle application.process.binary=pactl" \
            parecord --device=microphone /dev/null 2>>"$CLIENT_LOG"
        liars+=($!)
        streams=$((streams + 1))
        e2e_wait_until 30 streams_ready
        expected=$(with_record "$expected" "${liars[-1]}")
        if e2e_wait_until 10 shows "$(with_record "$expected" "$idle")"; then
            pass "$server: $count recorder(s) claiming an idle client's pid are named, with the idle client"
        else
            fail "$server: $count recorder(s) claiming an idle client's pid are named, with the idle client" \
                "got $(cat "$OUT")"
        fi
    done
    local liar
    for liar in "${liars[@]}"; do e2e_stop "$liar"; done
    streams=$((streams - 2))
    e2e_wait_until 10 streams_ready
    # Alone again, the idle client's claim is its own.
    e2e_wait_until 10 shows "$report"
    check "$server: the idle client alone is not named" shows "$report"
    e2e_stop "$idle"
}

# A proxy in front of the server that makes one reply claim four billion
# ports for a source.
corrupted_replies_case() {
    local proxied="$E2E_DIR/proxied"
    mkdir -p "$proxied/pulse"
    echo ports >"$E2E_DIR/proxied.mode"
    e2e_spawn python3 "$(dirname "${BASH_SOURCE[0]}")/lib/pulse_proxy.py" "$E2E_DIR/proxied.mode" \
        "$proxied/pulse/native" "$PULSE_RUNTIME/pulse/native"
    local proxy=$!
    e2e_wait_until 20 test -S "$proxied/pulse/native"
    expect_empty_report "corrupted replies" "$proxied"
    e2e_stop "$proxy"
}

# --- an ordinary user ----------------------------------------------------------
# micprobe run by an ordinary user against that user's own server: the
# user's recorder is confirmed, root's recorder on the same server is not,
# since its descriptors may not be read.
unprivileged_case() {
    local as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    if ! "${as_nobody[@]}" test -x "$MICPROBE" -a -x "$RECORDER"; then
        echo "ok - an ordinary user # SKIP the built programs are out of its reach"
        return
    fi
    local d="$E2E_DIR/nobody" first
    first=$(e2e_spawned)
    mkdir -p "$d/runtime" "$d/home"
    chmod 711 "$E2E_DIR"
    chown -R 65534:65534 "$d"
    chmod 700 "$d/runtime"
    local user_env=(env -i PATH="$PATH" HOME="$d/home" XDG_RUNTIME_DIR="$d/runtime")
    e2e_spawn "${as_nobody[@]}" "${user_env[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disable-shm=yes --log-target=file:"$d/home/pulse.log" -L module-native-protocol-unix \
        -L "module-null-source source_name=microphone"
    if ! e2e_wait_until 30 "${as_nobody[@]}" "${user_env[@]}" pactl info >/dev/null 2>&1; then
        fail "an ordinary user's server starts" "$(tail -3 "$d/home/pulse.log" 2>/dev/null)"
        e2e_stop_since "$first"
        return
    fi
    e2e_spawn "${as_nobody[@]}" "${user_env[@]}" "$RECORDER" --source microphone 2>>"$CLIENT_LOG"
    local own=$!
    # Root gets in with the server's cookie, at the server's address.
    e2e_spawn "${user_env[@]}" PULSE_SERVER="unix:$d/runtime/pulse/native" "$RECORDER" --source microphone \
        2>>"$CLIENT_LOG"
    local roots=$!
    both() { [ "$("${as_nobody[@]}" "${user_env[@]}" pactl list short source-outputs 2>/dev/null | wc -l)" -eq 2 ]; }
    e2e_wait_until 30 both || fail "an ordinary user: two recording streams open"
    reported() { "${as_nobody[@]}" "${user_env[@]}" "$MICPROBE" >"$OUT" 2>"$ERR" && [ "$(jq length "$OUT")" -ge 1 ]; }
    e2e_wait_until 15 reported
    check "an ordinary user: nothing on standard error" test ! -s "$ERR"
    expect_recorder "an ordinary user: its own recorder" "$own" ""
    expect_absent "an ordinary user: root's recorder, whose descriptors it may not read, is not believed" "$roots"
    check "an ordinary user: one record" test "$(jq length "$OUT")" -eq 1
    e2e_stop_since "$first"
}
unprivileged_case

# --- no server at all -------------------------------------------------------
mkdir -p "$E2E_DIR/no-server"
expect_empty_report "no server" "$E2E_DIR/no-server"
check "no server: answers at once (${ELAPSED_MS} ms)" test "$ELAPSED_MS" -lt 900
write_rows "no server" "" "[]"

# --- a socket that accepts and never answers ---------------------------------
mkdir -p "$E2E_DIR/hung/pulse"
e2e_spawn python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(8)
conns = []
while True: conns.append(s.accept()[0])
' "$E2E_DIR/hung/pulse/native"
e2e_wait_until 20 test -S "$E2E_DIR/hung/pulse/native"
expect_empty_report "hung server" "$E2E_DIR/hung"
# One second for connecting and every query; the rest is slack for a busy machine.
check "hung server: gives up after its deadline (${ELAPSED_MS} ms)" test "$ELAPSED_MS" -ge 900 -a "$ELAPSED_MS" -lt 3000

# --- real servers with recorders of every kind --------------------------------
recorder_cases pulse
recorder_cases pipewire

e2e_finish
