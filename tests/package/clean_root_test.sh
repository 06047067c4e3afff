#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes a clean root of this machine's Debian release, the one the package
# was built on, with mmdebstrap (apt and the essential packages only, from
# the archive this machine's apt uses), installs the package in it with apt, which brings its
# declared dependencies and nothing of this machine's, and runs both
# programs there: no sound server, no desktop. Skipped, saying so, where the
# Debian archive cannot be reached or without root. Sourced after harness.sh.
# It takes about 20 s where the archive is near.
#   clean_root_test PACKAGE.deb
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/debian_root.sh"

clean_root_test() {
    local deb root log=$E2E_DIR/mmdebstrap.log release sources
    deb=$(realpath "$1")
    release=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if [ "$(id -u)" -ne 0 ]; then
        echo "skipped: a clean root needs root"
        return 0
    fi
    root=$E2E_DIR/clean-root
    mapfile -t sources < <(debian_root_sources "$release")
    echo "# making a clean $release root with mmdebstrap and installing $(basename "$deb") in it"
    local started=$SECONDS
    if ! timeout 600 mmdebstrap --variant=apt --include="$deb" \
        --hook-dir=/usr/share/mmdebstrap/hooks/file-mirror-automount "$release" "$root" "${sources[@]}" \
        </dev/null >"$log" 2>&1; then
        if grep -qiE 'Temporary failure resolving|Could not resolve|Could not connect|Network is unreachable|Failed to fetch|Connection timed out' "$log"; then
            echo "skipped: the Debian archive cannot be reached: $(grep -m1 -iE 'resolv|connect|unreachable|fetch|timed out' "$log")"
            return 0
        fi
        fail "mmdebstrap makes a clean root with the package" "$(tail -15 "$log")"
        return 0
    fi
    pass "mmdebstrap makes a clean $release root with the package ($((SECONDS - started)) s)"

    # The programs as a caller runs them: a cleared environment, /proc mounted.
    # shellcheck disable=SC2016 # expanded by the inner sh
    in_root() {
        unshare --mount --propagation private sh -c 'mount -t proc proc "$1/proc" && shift && exec chroot "$@"' \
            sh "$root" "$root" "$@"
    }
    local out status
    out=$(in_root env -i /usr/bin/micprobe 2>&1)
    status=$?
    check "in the clean root micprobe without a sound server prints [] and exits 0 (was $status: $out)" \
        test "$status:$out" = "0:[]"
    out=$(in_root env -i /usr/bin/focusback 1 2>&1)
    status=$?
    check "in the clean root focusback without a desktop exits 1, silently (was $status: $out)" \
        test "$status:$out" = "1:"
}
