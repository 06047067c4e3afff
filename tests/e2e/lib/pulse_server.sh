# A real PulseAudio daemon on a private runtime folder and HOME, with a null
# sink for output and a null source standing in for the microphone.
# Sets PULSE_RUNTIME (the folder clients look in) and PULSE_DAEMON_PID.

pulse_start_server() {
    PULSE_RUNTIME="$E2E_DIR/pulse-runtime"
    local home="$E2E_DIR/pulse-home"
    mkdir -p "$PULSE_RUNTIME" "$home"
    chmod 700 "$PULSE_RUNTIME"
    e2e_spawn env -i PATH="$PATH" HOME="$home" XDG_RUNTIME_DIR="$PULSE_RUNTIME" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        --log-target=file:"$E2E_DIR/pulseaudio.log" \
        -L module-native-protocol-unix \
        -L "module-null-sink sink_name=speakers" \
        -L "module-null-source source_name=microphone"
    PULSE_DAEMON_PID=$!
    pulse_client_env
    e2e_wait_until 10 pulse_client pactl info >/dev/null 2>&1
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
