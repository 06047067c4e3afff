#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Each variant's zip, as the build packed it, installs with
# `gnome-extensions install` into a private home as the whole staged
# extension: the shared service and interface file and the callers file
# included, which a plain `gnome-extensions pack` leaves out.
#   extension_zips_test.sh STAGING_FOLDER
set -u
staging=$1
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
status=0
for zip in "$staging"/*/windows@focusback.shell-extension.zip; do
    variant=$(basename "$(dirname "$zip")")
    installed=$home/$variant/.local/share/gnome-shell/extensions/windows@focusback
    mkdir -p "$home/$variant"
    if env -i PATH="$PATH" HOME="$home/$variant" DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" \
        gnome-extensions install "$zip" && diff -r "$staging/$variant/windows@focusback" "$installed"; then
        echo "ok - the $variant zip installs as the whole extension"
    else
        echo "not ok - the $variant zip installs as the whole extension"
        status=1
    fi
done
[ -n "${variant:-}" ] || { echo "not ok - no zip in $staging"; status=1; }
exit $status
