#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks manual pages as mandoc's linter and man itself read them. Any
# message fails, mandoc's style notes included, except the ones that depend
# on this machine: a page named under SEE ALSO that is not installed here,
# and a stale database of installed pages.
#   manual_pages_test.sh PAGE...
set -u
machine_notes=(-e 'STYLE: referenced manual not found' -e 'mandoc\.db')
status=0
for page in "$@"; do
    messages=$(mandoc -T lint -W style "$page" 2>&1 | grep -v "${machine_notes[@]}")
    # man-db renders through groff with its warnings on, as lintian does.
    messages+=$'\n'$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null |
        grep -v "${machine_notes[@]}")
    if [ -n "${messages//$'\n'/}" ]; then
        echo "not ok - $page"
        sed 's/^/    /' <<<"$messages"
        status=1
    else
        echo "ok - $page"
    fi
done
exit $status
