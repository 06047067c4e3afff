# SPDX-License-Identifier: MIT
# Real sound servers on a private runtime folder and HOME: PulseAudio, or
# PipeWire with its session manager and its pulse server. Each has a null
# sink for output ("speakers") and a virtual source standing in for the
# microphone ("microphone"). Sets PULSE_RUNTIME (the folder clients look in),
# PULSE_DAEMON_PID (the process serving the pulse protocol) and PULSE_CLIENT.
# PulseAudio runs without shared memory unless PULSE_SHM=yes.

pulse_start_server() {
    PULSE_RUNTIME="$E2E_DIR/pulse-runtime"
    local home="$E2E_DIR/pulse-home"
    mkdir -p "$PULSE_RUNTIME" "$home"
    chmod 700 "$PULSE_RUNTIME"
    e2e_spawn env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$PULSE_RUNTIME" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm="$([ "${PULSE_SHM:-}" = yes ] && echo no || echo yes)" \
        --log-target=file:"$E2E_DIR/pulse.log" \
        -L module-native-protocol-unix \
        -L "module-null-sink sink_name=speakers" \
        -L "module-null-source source_name=microphone"
    PULSE_DAEMON_PID=$!
    pulse_client_env
    e2e_wait_until 30 pulse_answers && e2e_running "$PULSE_DAEMON_PID"
}

# The server answers, or it has exited and never will.
pulse_answers() { ! e2e_running "$PULSE_DAEMON_PID" || pulse_client pactl info >/dev/null 2>&1; }

pipewire_start_server() {
    PULSE_RUNTIME="$E2E_DIR/pipewire-runtime"
    local home="$E2E_DIR/pipewire-home" bus="unix:path=$E2E_DIR/session-bus" log="$E2E_DIR/pipewire.log"
    mkdir -p "$PULSE_RUNTIME" "$home"
    chmod 700 "$PULSE_RUNTIME"
    # The session manager wants a session bus; this one is private too.
    e2e_spawn dbus-daemon --session --nofork --nopidfile --address="$bus" >>"$log" 2>&1
    e2e_wait_until 20 test -S "$E2E_DIR/session-bus" || return 1
    local server_env=(env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$PULSE_RUNTIME" DBUS_SESSION_BUS_ADDRESS="$bus")
    e2e_spawn "${server_env[@]}" pipewire >>"$log" 2>&1
    local pipewire=$!
    e2e_wait_until 20 eval "[ -S '$PULSE_RUNTIME/pipewire-0' ] || ! e2e_running $pipewire" &&
        e2e_running "$pipewire" || return 1
    # The pulse server makes its socket folder after finding it missing, and
    # gives up if it has appeared meanwhile: a client polling for the server
    # (pactl below) makes that folder too. It is there before either starts.
    mkdir -m 700 "$PULSE_RUNTIME/pulse"
    e2e_spawn "${server_env[@]}" wireplumber >>"$log" 2>&1
    e2e_spawn "${server_env[@]}" pipewire-pulse >>"$log" 2>&1
    PULSE_DAEMON_PID=$!
    pulse_client_env
    e2e_wait_until 30 pulse_answers && e2e_running "$PULSE_DAEMON_PID" || return 1
    pulse_client pactl load-module module-null-sink sink_name=speakers >>"$log" 2>&1
    pulse_client pactl load-module module-null-sink media.class=Audio/Source/Virtual sink_name=microphone \
        channel_map=mono >>"$log" 2>&1
    sources_ready() { [ "$(pulse_client pactl list short sources 2>/dev/null | grep -c -E 'microphone|speakers.monitor')" -eq 2 ]; }
    e2e_wait_until 20 sources_ready
}

# The environment of a client of the private server, with a HOME of its own;
# env execs the client, so a spawned client's pid is the client's own.
pulse_client_env() {
    mkdir -p "$E2E_DIR/client-home"
    PULSE_CLIENT=(env -i PATH="$PATH" HOME="$E2E_DIR/client-home" XDG_RUNTIME_DIR="$PULSE_RUNTIME")
}
pulse_client() { "${PULSE_CLIENT[@]}" "$@"; }

pulse_recording_streams() {
    pulse_client pactl list short source-outputs 2>/dev/null | wc -l
}
