#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the binary packages a second time from the same source tree, in
# another folder (so another path), and checks that every binary package,
# the debug symbols included, is byte for byte the first build's. Needs
# SOURCE_DATE_EPOCH set as for the first build.
#   reproducible_build_test.sh FIRST_FOLDER SECOND_FOLDER SOURCE_TREE_NAME
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib/steps.sh
first=$1 second=$2 tree=$3
: "${SOURCE_DATE_EPOCH:?set it as for the first build}"

rm -rf "$second"
mkdir -p "$second"
# The first tree as it was before its build: dpkg-buildpackage cleans it.
cp -a "$first/$tree" "$second/"
rebuild() { (cd "$second/$tree" && dpkg-buildpackage -us -uc -b); }
STEP_SHOW="^(dpkg-buildpackage|dpkg-deb): " step_shown "Building the binary packages again in $second/" rebuild

same=0 differ=0
for package in "$first"/*.deb "$first"/*.ddeb; do
    [ -e "$package" ] || continue
    again="$second/$(basename "$package")"
    if cmp -s "$package" "$again"; then
        echo "ok - $(basename "$package") is the same bytes when built again"
        same=$((same + 1))
    else
        echo "not ok - $(basename "$package") differs when built again"
        command -v diffoscope >/dev/null && diffoscope "$package" "$again" | head -40
        differ=$((differ + 1))
    fi
done
[ "$same" -gt 0 ] && [ "$differ" -eq 0 ]
