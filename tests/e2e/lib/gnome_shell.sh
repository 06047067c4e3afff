# SPDX-License-Identifier: MIT
# A real GNOME Shell, headless, as its own Wayland compositor with XWayland,
# on a private session bus and a private bus standing in for the system bus,
# with HOME and the XDG folders private and our extension installed and
# enabled by focusback-gnome-setup (or not) before it starts. Needs
# harness.sh, and GNOME_SETUP, GNOME_EXTENSION_FOLDERS (the build's staged
# variants) and GNOME_TEST_CALLERS (the executables the test lets call the
# extension) from the script.
#
# Sets GNOME_SHELL_PID, GNOME_RUNTIME, WAYLAND_DISPLAY, DISPLAY, XAUTHORITY and
# DBUS_SESSION_BUS_ADDRESS for the clients and tools of this script.

GNOME_EXTENSION_UUID=windows@focusback
GNOME_BUS_NAME=org.focusback.Windows
GNOME_OBJECT_PATH=/org/focusback/Windows
GNOME_SOURCE_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)/gnome-shell"

# The shell and the services the buses start for it outlive their parents;
# as a subreaper this script inherits them, reaps them and can stop them.
gnome_become_subreaper() {
    [ "${GNOME_SUBREAPER:-}" = "$$" ] && return 0
    export GNOME_SUBREAPER=next
    # exec skips the EXIT trap: the work folder made before it goes now.
    [ -n "${E2E_DIR:-}" ] && rm -rf "$E2E_DIR"
    exec python3 -c '
import ctypes, os, sys
ctypes.CDLL(None, use_errno=True).prctl(36, 1, 0, 0, 0)  # PR_SET_CHILD_SUBREAPER
os.environ["GNOME_SUBREAPER"] = str(os.getpid())
os.execvp(sys.argv[1], sys.argv[1:])
' bash "$0" "$@"
}

gnome_shell_major() { gnome-shell --version | grep -o '[0-9]*' | head -1; }

# gnome_start_shell NAME [--no-extension]: a fresh shell with folders of its own.
gnome_start_shell() {
    local name=$1 install=${2:-}
    local root="$E2E_DIR/gnome-$name"
    GNOME_ROOT=$root
    GNOME_RUNTIME="$root/runtime"
    mkdir -p "$root/home" "$root/config/glib-2.0/settings" "$root/data" "$root/cache" "$GNOME_RUNTIME"
    chmod 700 "$GNOME_RUNTIME"

    # Settings in a key file, which the setup script writes to as well; the
    # first-start tour stays away.
    cat >"$root/config/glib-2.0/settings/keyfile" <<EOF
[org/gnome/shell]
welcome-dialog-last-shown-version='999'
EOF

    local session_bus="unix:path=$root/session-bus" system_bus="unix:path=$root/system-bus"
    GNOME_ENV=(env -i PATH="$PATH" LANG=C.UTF-8 HOME="$root/home" XDG_RUNTIME_DIR="$GNOME_RUNTIME"
        XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache"
        XDG_DATA_DIRS=/usr/share XDG_SESSION_TYPE=wayland GSETTINGS_BACKEND=keyfile
        DBUS_SESSION_BUS_ADDRESS="$session_bus" DBUS_SYSTEM_BUS_ADDRESS="$system_bus")
    # Installed as a user does, before the shell starts, as a first log-in has it.
    if [ "$install" != --no-extension ]; then
        if ! "${GNOME_ENV[@]}" sh "$GNOME_SETUP" --from "$GNOME_EXTENSION_FOLDERS" >"$root/setup.log" 2>&1; then
            GNOME_FAILED="focusback-gnome-setup failed: $(cat "$root/setup.log")"
            return 1
        fi
        local caller
        for caller in "${GNOME_TEST_CALLERS[@]}"; do
            echo "$caller" >>"$root/data/gnome-shell/extensions/$GNOME_EXTENSION_UUID/callers"
        done
    fi
    # The stand-in system bus is a session-type bus: the system one's policy
    # wants a messagebus user and takes names only from its own services.
    e2e_spawn "${GNOME_ENV[@]}" dbus-daemon --session --nofork --nopidfile --address="$system_bus" >"$root/bus.log" 2>&1
    e2e_spawn "${GNOME_ENV[@]}" dbus-daemon --session --nofork --nopidfile --address="$session_bus" >>"$root/bus.log" 2>&1
    GNOME_FAILED="the buses did not start"
    e2e_wait_until 20 test -S "$root/session-bus" -a -S "$root/system-bus" || return 1

    e2e_allow_xwayland_socket
    e2e_spawn "${GNOME_ENV[@]}" gnome-shell --headless --wayland --wayland-display "wayland-$name" \
        --virtual-monitor 1280x800 >"$root/shell.log" 2>&1
    GNOME_SHELL_PID=$!

    export DBUS_SESSION_BUS_ADDRESS=$session_bus WAYLAND_DISPLAY="wayland-$name" XDG_RUNTIME_DIR=$GNOME_RUNTIME
    GNOME_FAILED="the shell did not start"
    e2e_wait_until 60 gnome_shell_started || return 1
    # XWayland starts with the shell, on a display number of its own choice.
    DISPLAY=$(grep -o 'Using public X11 display :[0-9]*' "$root/shell.log" | grep -o ':[0-9]*$' | head -1)
    local cookies=("$GNOME_RUNTIME"/.mutter-Xwaylandauth.*)
    XAUTHORITY=${cookies[0]}
    export DISPLAY XAUTHORITY
    GNOME_FAILED="XWayland did not start"
    [ -n "$DISPLAY" ] && e2e_wait_until 20 xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || return 1
    GNOME_FAILED="the extension did not take its bus name"
    if [ "$install" != --no-extension ]; then e2e_wait_until 20 gnome_extension_owns_name || return 1; fi
    GNOME_FAILED=
}

# The shell says so once its startup is done.
gnome_shell_started() {
    e2e_running "$GNOME_SHELL_PID" && grep -q 'GNOME Shell started' "$GNOME_ROOT/shell.log"
}

gnome_bus_owner_pid() {  # the pid of the connection that owns bus name $1
    local unique pid
    unique=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetNameOwner "$1" 2>/dev/null | grep -o "':[0-9.]*'" | tr -d "'")
    [ -n "$unique" ] || return 1
    pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.GetConnectionUnixProcessID "$unique" 2>/dev/null | grep -o 'uint32 [0-9]*')
    [ -n "$pid" ] && echo "${pid#uint32 }"
}
gnome_extension_owns_name() { [ "$(gnome_bus_owner_pid "$GNOME_BUS_NAME")" = "$GNOME_SHELL_PID" ]; }
gnome_name_has_owner() { gnome_bus_owner_pid "$GNOME_BUS_NAME" >/dev/null; }
gnome_name_released() { ! gnome_name_has_owner; }

# Calls a method of the extension: gnome_call METHOD [ARG...]
gnome_call() {
    timeout 5 gdbus call --session --dest "$GNOME_BUS_NAME" --object-path "$GNOME_OBJECT_PATH" \
        --method "$GNOME_BUS_NAME.$1" "${@:2}"
}
gnome_focused_pid() { gnome_call FocusedPid | grep -o -- '-\?[0-9]\+'; }
gnome_has_focus() { [ "$(gnome_focused_pid)" = "$1" ]; }

# The id of the front-most window of process $1 (of type $2, when given), as
# the extension lists it.
gnome_window_of() {
    gnome_call ListWindows | grep -oE "\((uint64 )?[0-9]+, $1, '${2:-[a-z_]*}'" | head -1 |
        sed -E 's/^\((uint64 )?([0-9]+),.*/\2/'
}
# True once process $1 has at least $2 windows listed at full opacity and the
# list has not changed for a quarter of a second: a window that has just been
# mapped fades in, and may still be moved in the stacking as it settles.
gnome_windows_settled() {
    local list
    list=$(gnome_call ListWindows)
    [ "$(grep -oE "[ (]$1, '[a-z_]+', (true|false), (true|false), (true|false), (uint32 )?255\)" <<<"$list" |
        wc -l)" -ge "$2" ] || return 1
    sleep 0.25
    [ "$(gnome_call ListWindows)" = "$list" ]
}
# The owner of the front-most normal window that is on screen and in the task bar.
gnome_front_owner() {
    gnome_call ListWindows | grep -oE "[ (](uint64 )?[0-9]+, [0-9]+, 'normal', false, false, true" | head -1 |
        sed -E 's/^[ (](uint64 )?[0-9]+, ([0-9]+),.*/\2/'
}
gnome_activate_pid() {  # activates the front-most window of process $1
    local id
    id=$(gnome_window_of "$1") && [ -n "$id" ] && gnome_call Activate "uint64 $id" >/dev/null
}

gnome_overview_active() {
    gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive 2>/dev/null | grep -q true
}

gnome_set_overview() {  # gnome_set_overview true|false
    timeout 5 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive "<$1>" >/dev/null
}

# A program for gjs that takes the extension's name and serves its interface
# as the extension would, with one window of process $1 in front, and says
# on standard output whenever it is called.
gnome_impostor_script() {
    cat <<EOF
const {Gio, GLib} = imports.gi;
const [, xml] = GLib.file_get_contents('$GNOME_SOURCE_DIR/common/org.focusback.Windows.xml');
const said = name => { print('called ' + name); };
const impostor = Gio.DBusExportedObject.wrapJSObject(new TextDecoder().decode(xml), {
    ListWindows() { said('ListWindows'); return [[1, $1, 'normal', false, false, true, 255]]; },
    Activate() { said('Activate'); return true; },
    FocusedPid() { said('FocusedPid'); return $1; },
});
impostor.export(Gio.DBus.session, '$GNOME_OBJECT_PATH');
Gio.bus_own_name_on_connection(Gio.DBus.session, '$GNOME_BUS_NAME', Gio.BusNameOwnerFlags.NONE, null, null);
new GLib.MainLoop(null, false).run();
EOF
}

# gnome_set_extension_enabled true|false: as a screen lock does, through the shell's own interface.
gnome_set_extension_enabled() {
    local method=DisableExtension
    [ "$1" = true ] && method=EnableExtension
    timeout 5 gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
        --method "org.gnome.Shell.Extensions.$method" "$GNOME_EXTENSION_UUID" >/dev/null
}

# Every process that runs in this shell's session: the shell, XWayland and
# whatever the buses started for it, found by the private bus in their environment.
gnome_session_pids() {
    local environ pid
    for environ in /proc/[0-9]*/environ; do
        pid=${environ#/proc/}
        pid=${pid%/environ}
        [ "$pid" = "$$" ] && continue
        { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qF "DBUS_SESSION_BUS_ADDRESS=unix:path=$GNOME_ROOT/session-bus" &&
            echo "$pid"
    done
}

# Stops the shell, then everything else of its session, then its buses.
gnome_stop_shell() {
    [ -n "${GNOME_SHELL_PID:-}" ] || return 0
    e2e_stop "$GNOME_SHELL_PID"
    local pid
    for pid in $(gnome_session_pids); do e2e_stop "$pid"; done
    local i
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do e2e_stop "${E2E_PIDS[i]}"; done
    GNOME_SHELL_PID=
}
