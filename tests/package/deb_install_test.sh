#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian package on this machine with dpkg, runs the installed
# programs from PATH (micprobe also against a private sound server with a
# recorder), finds their manual pages, the GNOME Shell extension's variants
# and the one for all users, runs focusback-gnome-setup as a new user would,
# and removes the package again unless it was installed before. Then installs
# it in a clean root of this machine's Debian release. Needs root.
#   deb_install_test.sh PACKAGE.deb
cd "$(dirname "$0")/../.."
source tests/e2e/lib/harness.sh
source tests/e2e/lib/pulse_server.sh
source tests/package/clean_root_test.sh

deb=$1
name=$(dpkg-deb -f "$deb" Package)
if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: installing $deb needs root"
    exit 0
fi

# Another apt or dpkg run may hold the lock for a while: wait for it.
dpkg_with_lock_wait() {
    local log="$E2E_DIR/dpkg.log" tries=300
    while ! dpkg "$@" >"$log" 2>&1; do
        if ! grep -q 'lock' "$log" || ((--tries == 0)); then
            cat "$log"
            return 1
        fi
        sleep 1
    done
}

installed_before=no
dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' && installed_before=yes
remove_package() { [ $installed_before = yes ] || dpkg_with_lock_wait --remove "$name"; }
# Whatever happens, the machine is left with the packages it had.
still_ours() { [ $installed_before = no ] && dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'ok installed'; }
trap 'still_ours && remove_package; e2e_cleanup' EXIT

if ! dpkg_with_lock_wait --install "$deb"; then
    fail "dpkg --install $deb"
    e2e_finish
    exit 1
fi
pass "dpkg --install $deb"

for program in micprobe focusback focusback-gnome-setup; do
    check "$program is installed in /usr/bin" test "$(command -v "$program")" = "/usr/bin/$program"
    check "man finds $program(1)" test "$(man -w "$program" 2>/dev/null)" = "/usr/share/man/man1/$program.1.gz"
done
doc=/usr/share/doc/$name
for file in README.md.gz README.Debian copyright changelog.gz changelog.Debian.gz; do
    check "$doc/$file is installed" test -s "$doc/$file"
done

# Each variant of the GNOME Shell extension is a whole extension folder: its
# own entry point, the shared files, its metadata with the homepage of
# debian/control, and the installed focusback as its one caller.
extensions=/usr/share/micprobe-focusback/gnome-shell
homepage=$(sed -n 's/^Homepage: //p' debian/control)
for variant in gnome-43 gnome-45; do
    folder=$extensions/$variant/windows@focusback
    whole_extension() {
        cmp -s "$folder/extension.js" "gnome-shell/$variant/extension.js" &&
            cmp -s "$folder/service.js" gnome-shell/common/service.js &&
            cmp -s "$folder/org.focusback.Windows.xml" gnome-shell/common/org.focusback.Windows.xml &&
            jq -e --arg url "$homepage" '.uuid == "windows@focusback" and .url == $url' "$folder/metadata.json" >/dev/null &&
            test "$(cat "$folder/callers")" = /usr/bin/focusback
    }
    check "the $variant extension is installed whole in $folder" whole_extension
done
# GNOME's folder for all users holds one of the variants, the one that
# serves this release's GNOME where the machine has it.
system_copy=/usr/share/gnome-shell/extensions/windows@focusback
one_variant() {
    diff -r "$extensions/gnome-43/windows@focusback" "$system_copy" >/dev/null ||
        diff -r "$extensions/gnome-45/windows@focusback" "$system_copy" >/dev/null
}
check "a variant is installed for all users" one_variant
if command -v gnome-shell >/dev/null; then
    gnome_major=$(gnome-shell --version | grep -o '[0-9][0-9]*' | head -1)
    check "the copy for all users serves this machine's GNOME $gnome_major" \
        jq -e --arg major "$gnome_major" '.["shell-version"] | index($major)' "$system_copy/metadata.json"
fi

# A new user on this machine's GNOME: the copy for all users fits, so the
# script enables it, in the user's settings, and says to log out once.
if command -v gnome-shell >/dev/null; then
    user_home=$E2E_DIR/home
    mkdir -p "$user_home"
    setup_out=$(env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config" \
        GSETTINGS_BACKEND=keyfile XDG_SESSION_TYPE=wayland DBUS_SESSION_BUS_ADDRESS="unix:path=$E2E_DIR/no-bus" \
        focusback-gnome-setup 2>&1)
    check "focusback-gnome-setup enables the copy for all users and says to log out once" \
        grep -q "using the extension installed for all users.*log out and in once" <<<"${setup_out//$'\n'/ }"
    check "the user's settings enable the extension" \
        grep -qx "enabled-extensions=\['windows@focusback'\]" "$user_home/.config/glib-2.0/settings/keyfile"
    check "no copy of the user's own" test ! -e "$user_home/.local/share/gnome-shell/extensions/windows@focusback"
fi

out=$(env -i micprobe 2>&1)
status=$?
check "micprobe without a sound server prints [] and exits 0" test "$status:$out" = "0:[]"
if pulse_start_server; then
    e2e_spawn "${PULSE_CLIENT[@]}" parecord --device=microphone /dev/null 2>/dev/null
    recorder=$!
    recording() { [ "$(pulse_recording_streams)" -ge 1 ]; }
    e2e_wait_until 10 recording
    out=$(pulse_client micprobe)
    holds_recorder() {
        jq -e --argjson pid "$recorder" 'type == "array" and any(.[]; .pid == $pid)' \
            <<<"$out" >/dev/null 2>&1
    }
    check "micprobe prints a JSON array that holds the recorder" holds_recorder
else
    fail "a private sound server starts" "$(tail -5 "$E2E_DIR/pulse.log" 2>/dev/null)"
fi

env -i focusback
check "focusback with no argument exits 64" test $? -eq 64
env -i focusback 1
check "focusback without a display exits 1" test $? -eq 1
# The README's example, which finds the program wherever it is installed.
env -i "$(command -v focusback)" 1
check "env -i \"\$(command -v focusback)\" 1 exits 1" test $? -eq 1

if remove_package; then
    gone() {
        [ ! -e /usr/bin/micprobe ] && [ ! -e /usr/bin/focusback ] && [ ! -e "$extensions" ] &&
            [ ! -e /usr/share/gnome-shell/extensions/windows@focusback ]
    }
    [ $installed_before = yes ] || check "dpkg --remove takes the programs away" gone
else
    fail "dpkg --remove $name"
fi

clean_root_test "$deb"
e2e_finish
