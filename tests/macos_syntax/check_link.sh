#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The link-level check of one macOS build target for one architecture: every
# symbol of our own namespaces (platform, micprobe, focusback, fakes) that the
# target's objects reference must be defined by one of them. A call into a
# source that only the Linux lists build links there and fails here, as the
# Mac's linker would fail it; the system's and the frameworks' symbols are
# left to the Mac.
#   check_link.sh NM CXXFILT OBJECT...   (CXXFILT may be "", for mangled names)
set -euo pipefail
nm=$1 cxxfilt=$2
shift 2

# Mach-O names carry a leading underscore; ours are Itanium-mangled names
# whose outermost scope is one of our namespaces: functions and variables
# (_ZN…, with const and ref qualifiers), vtables, type info and thunks.
ours='^__Z(T[VITS]|GV|Th_?n?[0-9]+_|Tv_?n?[0-9]+_n?[0-9]+_)?(N[rVK]*[RO]?)?(8platform|8micprobe|9focusback|5fakes)'

symbols=$("$nm" -P -g "$@")
missing=$(awk -v ours="$ours" '
    NF >= 2 && $2 ~ /^[A-Za-z]$/ {
        if ($2 == "U") { if ($1 ~ ours) wanted[$1] = 1 }
        else if ($2 != "w" && $2 != "v") defined[$1] = 1
    }
    END { for (name in wanted) if (!(name in defined)) print name }' <<<"$symbols" | sort)

if [ -n "$missing" ]; then
    echo "Referenced by these objects but defined by none of them:"
    if [ -n "$cxxfilt" ]; then "$cxxfilt" -_ <<<"$missing"; else echo "$missing"; fi | sed 's/^/  /'
    exit 1
fi
echo "Every symbol of ours that the $# objects reference is defined by them"
