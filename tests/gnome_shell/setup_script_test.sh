#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# focusback-gnome-setup against the shell versions a user may have, with a
# stand-in gnome-shell that only tells its version, a private home and the
# key-file settings backend, no copy for all users and no bus (so the
# settings enable it): which variant it installs, and when it refuses.
#   setup_script_test.sh SETUP_SCRIPT STAGING_FOLDER
set -u
setup=$1 staging=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
verdict() {  # verdict NAME OK [DETAIL]
    if [ "$2" = yes ]; then echo "ok - $1"; else
        echo "not ok - $1"
        [ -n "${3:-}" ] && sed 's/^/    /' <<<"$3"
        failures=$((failures + 1))
    fi
}

# version (empty: no gnome-shell) | options | status | variant installed (- for none) | what it says
cases=(
    "GNOME Shell 43.9||0|gnome-43|installed the gnome-43 variant"
    "GNOME Shell 44.1||0|gnome-43|installed the gnome-43 variant"
    "GNOME Shell 45.0||0|gnome-45|installed the gnome-45 variant"
    "GNOME Shell 46.4||0|gnome-45|installed the gnome-45 variant"
    "GNOME Shell 48.2||0|gnome-45|installed the gnome-45 variant"
    "GNOME Shell 49.1||0|gnome-45|installed the gnome-45 variant"
    "GNOME Shell 51.0||0|gnome-45|installed the gnome-45 variant"
    "GNOME Shell 42.9||1|-|serves GNOME 43, 44 only"
    "GNOME Shell 42.9|--force|0|gnome-43|not among the versions"
    "GNOME Shell 52.alpha||1|-|serves GNOME 45, 46, 47, 48, 49, 50, 51 only"
    "GNOME Shell 52.alpha|--force|0|gnome-45|not among the versions"
    "||1|-|gnome-shell is not installed"
    "GNOME Shell 43.9|--bogus|64|-|usage"
)
n=0
for row in "${cases[@]}"; do
    IFS='|' read -r version options status variant said <<<"$row"
    n=$((n + 1))
    home=$work/$n
    mkdir -p "$home/bin"
    if [ -n "$version" ]; then
        printf '#!/bin/sh\necho "%s"\n' "$version" >"$home/bin/gnome-shell"
        chmod +x "$home/bin/gnome-shell"
    fi
    # The tools the script uses, without any real gnome-shell.
    tools=$home/tools
    mkdir -p "$tools"
    for tool in gsettings gnome-extensions sed tr grep paste mkdir rm cp dirname cat; do
        real=$(command -v "$tool") && ln -sf "$real" "$tools/$tool"
    done
    # shellcheck disable=SC2086 # options is one word or none
    out=$(env -i PATH="$home/bin:$tools" HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_DIRS="$home/none" \
        GSETTINGS_SCHEMA_DIR=/usr/share/glib-2.0/schemas GSETTINGS_BACKEND=keyfile XDG_SESSION_TYPE=wayland DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" \
        /bin/sh "$setup" --from "$staging" $options 2>&1)
    got=$?
    installed=$home/.local/share/gnome-shell/extensions/windows@focusback
    name="${version:-no gnome-shell}${options:+ $options}"
    verdict "$name: status $status" "$([ "$got" = "$status" ] && echo yes || echo no)" "$out"
    verdict "$name: says \"$said\"" "$(grep -q -- "$said" <<<"$out" && echo yes || echo no)" "$out"
    if [ "$variant" = - ]; then
        verdict "$name: installs nothing" "$([ ! -e "$installed" ] && echo yes || echo no)"
    else
        verdict "$name: installs the $variant variant, enabled" \
            "$(diff -r "$staging/$variant/windows@focusback" "$installed" >/dev/null &&
                grep -qx "enabled-extensions=\['windows@focusback'\]" "$home/config/glib-2.0/settings/keyfile" &&
                echo yes || echo no)" "$out"
    fi
done
echo "$((n * 3 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
