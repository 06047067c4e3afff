#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian package on this machine with dpkg, runs the installed
# programs from PATH (micprobe also against a private sound server with a
# recorder), finds their manual pages and the GNOME Shell extension's two
# variants, and removes the package again unless
# it was installed before. Needs root.
#   deb_install_test.sh PACKAGE.deb
cd "$(dirname "$0")/../.."
source tests/e2e/lib/harness.sh
source tests/e2e/lib/pulse_server.sh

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

for program in micprobe focusback; do
    check "$program is installed in /usr/bin" test "$(command -v "$program")" = "/usr/bin/$program"
    check "man finds $program(1)" test "$(man -w "$program" 2>/dev/null)" = "/usr/share/man/man1/$program.1.gz"
done

# Each variant of the GNOME Shell extension is a whole extension folder, ready
# to copy: its own two files and the shared ones, as in the source tree.
extensions=/usr/share/micprobe-focusback/gnome-shell
for variant in gnome-43 gnome-45; do
    folder=$extensions/$variant/windows@focusback
    whole_extension() {
        cmp -s "$folder/extension.js" "gnome-shell/$variant/extension.js" &&
            cmp -s "$folder/metadata.json" "gnome-shell/$variant/metadata.json" &&
            cmp -s "$folder/service.js" gnome-shell/common/service.js &&
            cmp -s "$folder/org.focusback.Windows.xml" gnome-shell/common/org.focusback.Windows.xml
    }
    check "the $variant extension is installed whole in $folder" whole_extension
done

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

if remove_package; then
    gone() { [ ! -e /usr/bin/micprobe ] && [ ! -e /usr/bin/focusback ] && [ ! -e "$extensions" ]; }
    [ $installed_before = yes ] || check "dpkg --remove takes the programs away" gone
else
    fail "dpkg --remove $name"
fi
e2e_finish
