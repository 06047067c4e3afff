#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# micprobe names recorders by the desktop's own records, against real sound
# servers: a recorder in a sandbox built as Flatpak builds one, a recorder
# whose app id names a desktop entry that runs it (directly or through a
# wrapper script), one found by its entry's Exec; an app id naming an entry
# of another program names nothing, not even the bundle id, and an entry's
# ill-formed Name is repaired, not a reason to drop the report.
#   micprobe_apps_test.sh MICPROBE PULSE_RECORDER
MICPROBE=$1
RECORDER=$(readlink -f "$2")
source "$(dirname "$0")/lib/harness.sh"
source "$(dirname "$0")/lib/pulse_server.sh"

OUT="$E2E_DIR/out" ERR="$E2E_DIR/err" CLIENT_LOG="$E2E_DIR/clients.log"
DATA="$E2E_DIR/data"
SANDBOX_APP=org.example.SandboxedRecorder

# A private data folder with the entries of the apps under test, none of them installed.
mkdir -p "$DATA/applications"
cat >"$DATA/applications/$SANDBOX_APP.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Sandboxed Recorder
Exec=/app/bin/recorder
ENTRY
cat >"$DATA/applications/org.example.VoiceRecorder.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Voice Recorder
Name[de]=Sprachaufnahme
Name[fr]=Enregistreur
Exec=$RECORDER %U
ENTRY
# A second entry that runs the same program, so that only an app id tells them apart.
printf '[Desktop Entry]\nType=Application\nName=Rec\377\376 Broken\nExec=%s\n' "$RECORDER" \
    >"$DATA/applications/org.example.Broken.desktop"
# A wrapper script of the recorder's own owner, as distributions start some programs.
WRAPPER="$E2E_DIR/wrapped-recorder"
printf '#!/bin/sh\nLIBDIR=%s\nexec "$LIBDIR/%s" "$@"\n' "$(dirname "$RECORDER")" "$(basename "$RECORDER")" >"$WRAPPER"
chmod 755 "$WRAPPER"
cat >"$DATA/applications/org.example.Wrapped.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Wrapped Recorder
Exec=$WRAPPER --source microphone
ENTRY
cat >"$DATA/applications/org.example.Parecord.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Parecord Tool
NoDisplay=true
Exec=parecord --device=microphone
ENTRY
printf '[Application]\nname=%s\nruntime=runtime/org.example.Platform/x86_64/1\n' "$SANDBOX_APP" >"$E2E_DIR/flatpak-info"

run_micprobe() {  # run_micprobe [VARIABLE=VALUE...]
    mkdir -p "$E2E_DIR/probe-home"
    timeout 5 env -i PATH="$PATH" HOME="$E2E_DIR/probe-home" XDG_RUNTIME_DIR="$PULSE_RUNTIME" \
        XDG_DATA_HOME="$E2E_DIR/probe-home/none" XDG_DATA_DIRS="$DATA" "$@" "$MICPROBE" >"$OUT" 2>"$ERR" </dev/null
}

# The one record of a pid, members sorted, or "" when it has none.
record_of() { jq -cS --argjson pid "$1" '[.[] | select(.pid == $pid)] | if length == 1 then .[0] else . end' "$OUT"; }

expect_record() {  # expect_record LABEL PID BUNDLE NAME; an empty BUNDLE: no bundleId
    local label=$1 pid=$2 bundle=$3 name=$4 expected
    expected=$(jq -cSn --argjson pid "$pid" --arg bundle "$bundle" --arg name "$name" \
        --arg path "$(readlink "/proc/$pid/exe")" \
        '{pid: $pid, name: $name, path: $path} + if $bundle == "" then {} else {bundleId: $bundle} end')
    check "$label" test "$(record_of "$pid")" = "$expected"
    [ "$(record_of "$pid")" = "$expected" ] || echo "    got $(cat "$OUT"), wanted $expected"
}

# Runs the recorder as Flatpak runs an app: its own pid namespace, an empty
# root with the system read-only, the app's record at /.flatpak-info, and
# the sound server's socket. Extra arguments go to bwrap before the command.
sandboxed() {
    local runtime=$PULSE_RUNTIME
    e2e_spawn env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" HOME=/tmp \
        bwrap --unshare-pid --die-with-parent --tmpfs / \
        --ro-bind /usr /usr --ro-bind /etc /etc \
        --symlink usr/lib /lib --symlink usr/lib64 /lib64 --symlink usr/bin /bin --symlink usr/sbin /sbin \
        --proc /proc --dev /dev --tmpfs /tmp \
        --ro-bind "$E2E_DIR/flatpak-info" /.flatpak-info \
        --ro-bind "$RECORDER" /app/bin/recorder \
        --bind "$runtime" "$runtime" "$@" 2>>"$CLIENT_LOG"
}

# The host pid of the process that a sandbox runs its command in: bwrap's
# child is the sandbox's init, whose child is the command.
sandboxed_command_pid() {
    local pid=$1 depth
    for depth in 1 2; do
        pid=$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -m1 .) || return 1
    done
    echo "$pid"
}

# A pid's innermost namespace pid (the last NSpid field).
namespace_pid() { awk '/^NSpid:/ {print $NF}' "/proc/$1/status"; }

streams_ready() { [ "$(pulse_recording_streams)" -eq "$1" ]; }

cases_on() {
    local server=$1 first
    first=$(e2e_spawned)
    if ! "${server}_start_server"; then
        fail "$server starts" "$(tail -5 "$E2E_DIR/$server.log" 2>/dev/null)"
        e2e_stop_since "$first"
        return
    fi

    # The app-id rule: the client names an entry, which gives the name in the user's language.
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --app-id org.example.VoiceRecorder 2>>"$CLIENT_LOG"
    local voice=$!
    # The Exec rule: an entry that runs parecord, and nothing else that does.
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=microphone /dev/null 2>>"$CLIENT_LOG"
    local parecord=$!
    # An app id naming an entry with an ill-formed Name that runs the recorder.
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --app-id org.example.Broken 2>>"$CLIENT_LOG"
    local broken=$!
    # An app id naming the entry of another program (parecord's): it names nothing.
    e2e_spawn "${PULSE_CLIENT[@]}" "$RECORDER" --source microphone --app-id org.example.Parecord 2>>"$CLIENT_LOG"
    local spoofing=$!
    # The same through the library's variable, naming the entry of another program (the recorder's).
    e2e_spawn "${PULSE_CLIENT[@]}" PULSE_PROP=application.id=org.example.VoiceRecorder \
        parecord --device=microphone /dev/null 2>>"$CLIENT_LOG"
    local spoofing_parecord=$!
    # Started by its entry's wrapper script, which execs it.
    e2e_spawn "${PULSE_CLIENT[@]}" "$WRAPPER" --source microphone --app-id org.example.Wrapped 2>>"$CLIENT_LOG"
    local wrapped=$!
    # A recorder in a Flatpak-like sandbox, which states its pid inside it.
    sandboxed /app/bin/recorder --source microphone
    local sandbox=$!
    # The same app's second sandbox: a shell runs the recorder, which states a pid no process of the app has.
    sandboxed /bin/sh -c 'env PULSE_PROP_OVERRIDE_application.process.id=7 /app/bin/recorder --source microphone; :'
    local spoofer=$!
    e2e_wait_until 30 streams_ready 8 || fail "$server: 8 recording streams open" "$(cat "$CLIENT_LOG")"
    local inner spoofed
    inner=$(sandboxed_command_pid "$sandbox")
    spoofed=$(sandboxed_command_pid "$spoofer")
    spoofed=$(cat /proc/"$spoofed"/task/*/children 2>/dev/null | tr ' ' '\n' | grep -m1 .)

    all_live() { run_micprobe LANG=de_DE.UTF-8 && [ "$(jq length "$OUT")" -ge "$1" ]; }
    # The sandboxed recorders too: on PipeWire the server vouches for the first's
    # app; elsewhere, and for the one stating a pid no process of the app has,
    # the kernel shows which process holds each connection.
    local expected=8
    e2e_wait_until 15 all_live "$expected"

    run_micprobe LANG=de_DE.UTF-8
    check "$server: exit status 0" test $? -eq 0
    check "$server: nothing on standard error" test ! -s "$ERR"
    expect_record "$server: the app id's entry names the recorder in German" "$voice" org.example.VoiceRecorder Sprachaufnahme
    expect_record "$server: the one entry that runs parecord names it" "$parecord" org.example.Parecord "Parecord Tool"
    expect_record "$server: an ill-formed Name is repaired, the others still reported" "$broken" org.example.Broken \
        $'Rec\xef\xbf\xbd\xef\xbf\xbd Broken'
    expect_record "$server: an app id naming another program's entry: no bundle id, the executable's name" \
        "$spoofing" "" "$(basename "$RECORDER")"
    expect_record "$server: PULSE_PROP's app id naming another program's entry: the entry that runs parecord" \
        "$spoofing_parecord" org.example.Parecord "Parecord Tool"
    expect_record "$server: an entry that starts the recorder through a wrapper script names it" "$wrapped" \
        org.example.Wrapped "Wrapped Recorder"
    run_micprobe LC_ALL=fr_FR.UTF-8 LANG=de_DE.UTF-8
    check "$server: LC_ALL comes before LANG" test "$(jq -r --argjson pid "$voice" '.[] | select(.pid == $pid) | .name' "$OUT")" = Enregistreur
    run_micprobe LANG=C.UTF-8
    check "$server: no locale: the untranslated name" test "$(jq -r --argjson pid "$voice" '.[] | select(.pid == $pid) | .name' "$OUT")" = "Voice Recorder"

    check "$server: the sandboxed recorder states its pid inside the sandbox" test "$(namespace_pid "$inner")" = 2
    run_micprobe
    expect_record "$server: the sandboxed recorder appears with its host pid and app" "$inner" "$SANDBOX_APP" "Sandboxed Recorder"
    expect_record "$server: a sandboxed recorder stating another pid appears with its own host pid and app" \
        "$spoofed" "$SANDBOX_APP" "Sandboxed Recorder"
    check "$server: nothing else is reported" test "$(jq length "$OUT")" -eq "$expected"

    e2e_stop_since "$first"
}

cases_on pulse
cases_on pipewire

e2e_finish
