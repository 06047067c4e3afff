#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the GNOME end-to-end test on a newer GNOME Shell than this machine's:
# in a root of a newer Debian release (trixie: GNOME 48) made with
# mmdebstrap, with this tree and its build folder mounted at the same path,
# in a private mount namespace. Not part of ctest: it downloads a desktop
# (about a minute where the archive is near) and is run by hand when the
# ES-module variant's list of versions changes. Needs root and a build in
# build/ (the test's programs).
#   tests/gnome_shell/newer_shell.sh [SUITE] [ROOT]
set -euo pipefail
cd "$(dirname "$0")/../.."
suite=${1:-trixie}
root=${2:-build/gnome-$suite-root}
tree=$PWD
[ "$(id -u)" -eq 0 ] || { echo "needs root (mmdebstrap, chroot)" >&2; exit 1; }
[ -x build/focusback ] || { echo "build the tests in build/ first" >&2; exit 1; }

if [ ! -x "$root/usr/bin/gnome-shell" ]; then
    rm -rf "$root"
    mmdebstrap --variant=apt \
        --include=gnome-shell,xwayland,gjs,libglib2.0-bin,dbus-daemon,dbus-bin,gir1.2-gtk-4.0,python3,procps,x11-utils \
        "$suite" "$root"
fi
echo "# $(chroot "$root" gnome-shell --version) in $root"
# shellcheck disable=SC2016 # expanded by the inner bash
exec unshare --mount --propagation private bash -c '
root=$1 tree=$2
mount -t proc proc "$root/proc" && mount --rbind /dev "$root/dev" && mount -t sysfs sys "$root/sys" &&
    mount -t tmpfs tmpfs "$root/tmp" && mkdir -p "$root$tree" && mount --bind "$tree" "$root$tree" &&
    exec chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 bash -c "cd \"$tree\" &&
        bash tests/e2e/focusback_gnome_test.sh build/focusback build/tests/e2e/xcb_test_window \
            build/tests/e2e/wayland_test_window build/packaging/focusback-gnome-setup build/gnome-shell"
' bash "$root" "$tree"
