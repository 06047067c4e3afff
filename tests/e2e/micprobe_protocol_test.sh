#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# micprobe's own client of the sound server's protocol against real servers
# (PulseAudio with shared memory on, as desktops run it, and pipewire-pulse):
# the lists it decodes are pactl's, at our protocol version and at the oldest
# we accept; and the faults a client library brought, each shown gone: a
# lock held on the cookie, a truncated cookie, a client with 20,000
# properties, tight memory and descriptor limits, and a proxy that drips,
# truncates, stops, duplicates or corrupts the server's bytes.
#   micprobe_protocol_test.sh MICPROBE PULSE_RECORDER PULSE_LISTS
MICPROBE=$(readlink -f "$1")
RECORDER=$(readlink -f "$2")
LISTS=$(readlink -f "$3")
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/pulse_server.sh"

OUT="$E2E_DIR/out" CLIENT_LOG="$E2E_DIR/clients.log"
# The budget is one second for connecting and every query; the rest is slack
# for a busy machine.
LATEST_MS=2000

# micprobe with a HOME of its own and the runtime folder $1; more env words may follow.
probe() {
    local runtime=$1
    shift
    mkdir -p "$E2E_DIR/probe-home"
    e2e_timed env -i PATH="$PATH" HOME="$E2E_DIR/probe-home" XDG_RUNTIME_DIR="$runtime" ASAN_OPTIONS=detect_leaks=0 \
        "$@" "$MICPROBE" >"$OUT" 2>/dev/null </dev/null
}
sorted_report() { jq -cS 'sort_by(.pid)' "$OUT" 2>/dev/null; }

# One run: status 0, the expected report, within the budget.
expect_report() {  # expect_report NAME EXPECTED RUNTIME [ENV...]
    local name=$1 expected=$2
    shift 2
    probe "$@"
    local status=$? actual
    actual=$(sorted_report)
    check "$name: exit status 0" test "$status" -eq 0
    if [ "$actual" = "$expected" ]; then pass "$name: the right report"; else fail "$name: the right report" "got $actual"; fi
    check "$name: within the budget (${ELAPSED_MS} ms)" test "$ELAPSED_MS" -lt "$LATEST_MS"
}

# --- pactl as the oracle ------------------------------------------------------

# The lists as both tell them, in one shape: clients with their properties,
# streams with what the rules read, sources with whether they monitor an
# output. The listing clients themselves (pactl's, ours) are left out.
ORACLE_SHAPE='{
  clients: [.clients[] | select(.properties["application.name"] != "pactl" and .properties["application.name"] != "micprobe")] | sort_by(.index),
  streams: [.streams[] | {client, source, corked, resample_method: (if .resample_method == "n/a" then "" else .resample_method end),
            binary: .properties["application.process.binary"], pid: .properties["application.process.id"]}] | sort_by(.client, .source),
  sources: [.sources[] | {index, monitor, class: .properties["device.class"]}] | sort_by(.index)
}'

pactl_lists() {
    local clients streams sources
    clients=$(pulse_client pactl -f json list clients) || return 1
    streams=$(pulse_client pactl -f json list source-outputs) || return 1
    sources=$(pulse_client pactl -f json list sources) || return 1
    jq -cSn --argjson c "$clients" --argjson o "$streams" --argjson s "$sources" '{
        clients: [$c[] | {index, properties}],
        streams: [$o[] | {client: (.client | tonumber? // 4294967295), source, corked, resample_method, properties}],
        sources: [$s[] | {index, monitor: (.monitor_source != ""), properties}]
    }' | jq -cS "$ORACLE_SHAPE"
}

oracle_case() {  # oracle_case SERVER VERSION
    local server=$1 version=$2 ours theirs
    ours=$("$LISTS" "$PULSE_RUNTIME/pulse/native" "$version" | jq -cS "$ORACLE_SHAPE")
    theirs=$(pactl_lists)
    if [ -n "$ours" ] && [ "$ours" = "$theirs" ]; then
        pass "$server, protocol $version: the clients, streams and sources are pactl's"
    else
        fail "$server, protocol $version: the clients, streams and sources are pactl's" "ours:   $ours
    pactl's: $theirs"
    fi
}

# --- the cookie ----------------------------------------------------------------

cookie_cases() {  # cookie_cases SERVER REPORT
    local server=$1 report=$2
    local home="$E2E_DIR/cookie-home" cookie="$E2E_DIR/cookie-home/.config/pulse/cookie"
    mkdir -p "$home/.config/pulse"
    head -c 256 /dev/urandom >"$cookie"
    local before
    before=$(sha256sum <"$cookie")
    # A shared lock of either kind held on the cookie, as long as it likes.
    e2e_spawn python3 -c '
import fcntl, sys, time
f = open(sys.argv[1], "rb")
fcntl.lockf(f, fcntl.LOCK_SH)
fcntl.flock(f, fcntl.LOCK_SH)
print("locked", flush=True)
time.sleep(600)
' "$cookie" >"$E2E_DIR/locked"
    local locker=$!
    e2e_wait_until 10 grep -q locked "$E2E_DIR/locked"
    expect_report "$server, a lock held on the cookie" "$report" "$PULSE_RUNTIME" HOME="$home"
    check "$server, a lock held on the cookie: the cookie unchanged" test "$(sha256sum <"$cookie")" = "$before"
    e2e_stop "$locker"

    # Cut short, and cut short again and again while micprobe runs: never refilled.
    truncate -s 100 "$cookie"
    before=$(sha256sum <"$cookie")
    expect_report "$server, a truncated cookie" "$report" "$PULSE_RUNTIME" HOME="$home"
    check "$server, a truncated cookie: left as it was" test "$(sha256sum <"$cookie")" = "$before"
    e2e_spawn bash -c 'while :; do head -c 256 /dev/urandom >"$1.new"; cp "$1.new" "$1"; truncate -s 10 "$1"; done' \
        cutter "$cookie"
    local cutter=$! i wrong=0
    for i in 1 2 3 4 5; do
        probe "$PULSE_RUNTIME" HOME="$home"
        [ "$(sorted_report)" = "$report" ] || wrong=$((wrong + 1))
    done
    e2e_stop "$cutter"
    check "$server, a cookie cut short while micprobe runs: the right report each time" test "$wrong" -eq 0
    rm -rf "$home"
}

# --- a client with many properties ---------------------------------------------

# An idle client of the protocol of our own on COUNT connections, each
# naming itself with PROPERTIES properties, that then waits. A file, run by
# its own pid, so that stopping that pid ends it.
many_properties_client() {  # many_properties_client SOCKET COUNT PROPERTIES
    cat >"$E2E_DIR/many.py" <<'PYTHON'
import os, socket, struct, sys, time
path, count, properties = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def u32(v): return b"L" + struct.pack(">I", v)
def string(s): return b"t" + s.encode() + b"\0"
def frame(body): return struct.pack(">IIIII", len(body), 0xFFFFFFFF, 0, 0, 0) + body
def read_frame(sock):
    header = b""
    while len(header) < 20: header += sock.recv(20 - len(header))
    length = struct.unpack(">I", header[:4])[0]
    body = b""
    while len(body) < length: body += sock.recv(length - len(body))
    return body
plist = b"P"
for i in range(properties):
    value = ("value-%d" % i).encode() + b"\0"
    plist += string("x.test.property-%d" % i) + u32(len(value)) + b"x" + struct.pack(">I", len(value)) + value
plist += b"N"
connections = []
for _ in range(count):
    s = socket.socket(socket.AF_UNIX)
    s.connect(path)
    credentials = struct.pack("iII", os.getpid(), os.getuid(), os.getgid())
    auth = frame(u32(8) + u32(0) + u32(35) + b"x" + struct.pack(">I", 256) + bytes(256))
    s.sendmsg([auth], [(socket.SOL_SOCKET, socket.SCM_CREDENTIALS, credentials)])
    read_frame(s)
    s.sendall(frame(u32(9) + u32(1) + plist))
    read_frame(s)
    connections.append(s)
print("ready", flush=True)
while True: time.sleep(600)
PYTHON
    e2e_spawn python3 "$E2E_DIR/many.py" "$@"
}

many_properties_case() {  # many_properties_case SERVER REPORT
    local server=$1 report=$2
    many_properties_client "$PULSE_RUNTIME/pulse/native" 3 20000 >"$E2E_DIR/many.ready"
    local client=$!
    if e2e_wait_until 60 grep -q ready "$E2E_DIR/many.ready"; then
        expect_report "$server, an idle client with 20,000 properties on 3 connections" "$report" "$PULSE_RUNTIME"
    else
        fail "$server, an idle client with 20,000 properties on 3 connections connects"
    fi
    e2e_stop "$client"
}

# --- limits ----------------------------------------------------------------------

# The fewest descriptors a run needs: the three standard ones and one more,
# since the server's socket, the socket dump's and each /proc file are open
# one at a time. (With fewer the dynamic loader cannot start the program.)
FEWEST_FILES=4
# Descriptors the test runner leaves open would count against the limit.
WITHOUT_INHERITED=(python3 -c 'import os, sys; os.closerange(3, 65536); os.execvp(sys.argv[1], sys.argv[1:])')

limit_cases() {  # limit_cases SERVER REPORT
    local server=$1 report=$2
    # A sanitizer maps terabytes of shadow memory and opens files of its own.
    if grep -q __asan_init "$MICPROBE" 2>/dev/null; then
        echo "ok - $server, tight limits # SKIP the sanitizers need more than micprobe does"
        return
    fi
    expect_report "$server, 32 MiB of address space" "$report" "$PULSE_RUNTIME" prlimit --as=$((32 << 20)) --
    expect_report "$server, $FEWEST_FILES descriptors" "$report" "$PULSE_RUNTIME" "${WITHOUT_INHERITED[@]}" \
        prlimit --nofile=$FEWEST_FILES --
}

# --- a proxy that misbehaves ------------------------------------------------------

# A proxy in front of the server that does to micprobe's connections what
# the file $PROXY_MODE says when micprobe connects (faithful, drip, truncate,
# stop, duplicate, corrupt), and forwards everyone else's as they are. Its
# corruption is of the kind a reader can see (lengths, tags, values cut
# short): a bit flipped inside a value, an index say, makes another reply
# just as well formed, which no client can tell from the real one. A
# recorder connected through it is one the kernel shows at the proxy's socket.
start_proxy() {  # start_proxy SERVER: sets PROXY_RUNTIME, PROXY_MODE, PROXY_PID
    PROXY_RUNTIME="$E2E_DIR/proxy-$1" PROXY_MODE="$E2E_DIR/proxy-$1.mode"
    mkdir -p "$PROXY_RUNTIME/pulse"
    echo faithful >"$PROXY_MODE"
    e2e_spawn python3 "$(dirname "${BASH_SOURCE[0]}")/lib/pulse_proxy.py" "$PROXY_MODE" "$PROXY_RUNTIME/pulse/native" "$PULSE_RUNTIME/pulse/native"
    PROXY_PID=$!
    e2e_wait_until 20 test -S "$PROXY_RUNTIME/pulse/native"
}

proxy_cases() {  # proxy_cases SERVER
    local server=$1 mode run actual wrong slow right report example longest
    start_proxy "$server"
    # Without shared memory, whose descriptors the proxy does not pass on,
    # and with the server's cookie: the credentials it sees are the proxy's.
    echo "enable-shm = no" >"$E2E_DIR/no-shm.conf"
    local cookie="$E2E_DIR/$server-home/.config/pulse/cookie"
    [ -f "$cookie" ] || cookie=""
    e2e_spawn env -i PATH="$PATH" HOME="$E2E_DIR/client-home" XDG_RUNTIME_DIR="$PROXY_RUNTIME" \
        PULSE_CLIENTCONFIG="$E2E_DIR/no-shm.conf" ${cookie:+PULSE_COOKIE="$cookie"} "$RECORDER" --source microphone \
        2>>"$CLIENT_LOG"
    local proxied=$!
    reported() { probe "$PROXY_RUNTIME" && [ "$(jq length "$OUT")" -eq 1 ]; }
    e2e_wait_until 15 reported
    report=$(sorted_report)
    if [ "$(jq '.[0].pid' <<<"$report" 2>/dev/null)" = "$proxied" ]; then
        pass "$server, through a faithful proxy: the recorder behind it"
    else
        fail "$server, through a faithful proxy: the recorder behind it" "got $report, $(tail -2 "$CLIENT_LOG")"
    fi
    for mode in drip truncate stop duplicate corrupt; do
        echo "$mode" >"$PROXY_MODE"
        wrong=0 slow=0 right=0 actual=""
        for run in 1 2 3 4 5 6 7 8; do
            probe "$PROXY_RUNTIME"
            actual=$(sorted_report)
            [ "$actual" = "$report" ] && right=$((right + 1))
            [ "$actual" = "[]" ] || [ "$actual" = "$report" ] || { wrong=$((wrong + 1)) example=$actual; }
            [ "$ELAPSED_MS" -lt "$LATEST_MS" ] || { slow=$((slow + 1)) longest=$ELAPSED_MS; }
        done
        if [ "$wrong" -eq 0 ]; then pass "$server, a proxy that ${mode}s the server's bytes: [] or the right report, never else"
        else fail "$server, a proxy that ${mode}s the server's bytes: [] or the right report, never else" "$wrong like $example"; fi
        if [ "$slow" -eq 0 ]; then pass "$server, a proxy that ${mode}s the server's bytes: within the budget"
        else fail "$server, a proxy that ${mode}s the server's bytes: within the budget" "$slow runs, one of $longest ms"; fi
        # Bytes that come one at a time but whole make the whole report (on a
        # loaded machine a run may see the deadline first, and say []).
        [ "$mode" = drip ] && check "$server, a proxy that drips the server's bytes: the right report ($right of 8)" \
            test "$right" -ge 1
    done
    e2e_stop "$proxied"
    e2e_stop "$PROXY_PID"
}

# --- the list of servers and client.conf -----------------------------------------

# A port on the loopback address that nothing listens at (bound, then let go).
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# A socket file that nothing listens at, as a crashed server leaves one.
stale_socket() {  # stale_socket PATH
    python3 -c 'import socket, sys; s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.close()' "$1"
}

server_list_cases() {  # server_list_cases SERVER REPORT
    local server=$1 report=$2 live="unix:$PULSE_RUNTIME/pulse/native" stale="$E2E_DIR/stale/native"
    mkdir -p "$E2E_DIR/stale"
    stale_socket "$stale"
    expect_report "$server, a stale socket before the live one" "$report" "$E2E_DIR/none" \
        PULSE_SERVER="unix:$stale $live"
    expect_report "$server, a tcp: entry that nothing answers at before the live one" "$report" "$E2E_DIR/none" \
        PULSE_SERVER="tcp:127.0.0.1:$(free_port) $live"
    expect_report "$server, only entries that nothing answers at" "[]" "$PULSE_RUNTIME" \
        PULSE_SERVER="unix:$stale tcp:127.0.0.1:$(free_port)"

    # client.conf where the library reads it, with no runtime folder to find the server by.
    local home="$E2E_DIR/conf-home" listing
    mkdir -p "$home/.config/pulse/client.conf.d"
    printf 'autospawn = no\ndefault-server = unix:%s\n' "$stale" >"$home/.config/pulse/client.conf"
    printf '; the folder beside it overrides it\ndefault-server = %s %s\n' "$stale" "$live" \
        >"$home/.config/pulse/client.conf.d/50-server.conf"
    listing=$(find "$home" -printf '%p %s %T@\n' | sort)
    expect_report "$server, client.conf.d's default-server without XDG_RUNTIME_DIR" "$report" "" HOME="$home"
    expect_report "$server, client.conf.d's default-server with a wrong XDG_RUNTIME_DIR" "$report" "$E2E_DIR/none" \
        HOME="$home"
    expect_report "$server, PULSE_SERVER before client.conf" "[]" "$PULSE_RUNTIME" HOME="$home" \
        PULSE_SERVER="unix:$stale"
    check "$server, client.conf: nothing written" test "$(find "$home" -printf '%p %s %T@\n' | sort)" = "$listing"
    rm "$home/.config/pulse/client.conf"
    expect_report "$server, no client.conf: its folder is not read" "[]" "$E2E_DIR/none" HOME="$home"
    rm -rf "$home" "$E2E_DIR/stale"
}

# --- each server ---------------------------------------------------------------

server_cases() {
    local server=$1 first
    first=$(e2e_spawned)
    e2e_progress "$server"
    if ! PULSE_SHM=yes "${server}_start_server"; then
        fail "$server starts" "$(tail -5 "$E2E_DIR/$server.log" 2>/dev/null)"
        e2e_stop_since "$first"
        return
    fi
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone 2>>"$CLIENT_LOG"
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --corked 2>>"$CLIENT_LOG"
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --connections 2 2>>"$CLIENT_LOG"
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=speakers.monitor /dev/null 2>>"$CLIENT_LOG"
    streams_ready() { [ "$(pulse_recording_streams)" -eq 5 ]; }
    e2e_wait_until 30 streams_ready || fail "$server: 5 recording streams open"
    # PipeWire links a new stream to its source a moment after it opens.
    settled() { probe "$PULSE_RUNTIME" && [ "$(jq length "$OUT")" -eq 2 ]; }
    e2e_wait_until 15 settled
    local report
    report=$(sorted_report)
    check "$server: two recorders reported" test "$(jq length <<<"$report")" -eq 2

    oracle_case "$server" 35
    oracle_case "$server" 30
    cookie_cases "$server" "$report"
    many_properties_case "$server" "$report"
    limit_cases "$server" "$report"
    server_list_cases "$server" "$report"
    proxy_cases "$server"
    e2e_stop_since "$first"
}

# A network address is no server whose clients this kernel can confirm: one
# that accepts is the answer, one that refuses passes on.
e2e_spawn python3 -c '
import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(8)
print(s.getsockname()[1], flush=True)
time.sleep(600)
' >"$E2E_DIR/tcp-port"
TCP_LISTENER=$!
e2e_wait_until 10 test -s "$E2E_DIR/tcp-port"
expect_report "a tcp: address that accepts" "[]" "$E2E_DIR/none" PULSE_SERVER="tcp:127.0.0.1:$(cat "$E2E_DIR/tcp-port")"
e2e_stop "$TCP_LISTENER"
expect_report "a tcp: address that refuses" "[]" "$E2E_DIR/none" PULSE_SERVER="tcp:localhost:$(free_port)"
check "a tcp: address that refuses: at once (${ELAPSED_MS} ms)" test "$ELAPSED_MS" -lt 500

server_cases pulse
server_cases pipewire

e2e_finish
