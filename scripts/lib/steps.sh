# SPDX-License-Identifier: MIT
# The long steps of a script: each one announced on a line of its own, its
# whole output kept in a log under build-logs/, and on failure the step's
# name and the tail of its log on standard error, then the script ends with
# the step's status.
#   step NAME COMMAND...          the output goes to the log only
#   step_shown NAME COMMAND...    the output is also shown as it comes (a
#                                 build's own progress, the tests' results)
# With STEP_SHOW set to an extended regular expression, step_shown shows only
# the lines that match it.

STEP_LOG_DIR=${STEP_LOG_DIR:-$PWD/build-logs}
STEP_TAIL_LINES=${STEP_TAIL_LINES:-40}

step() { _step_run quiet "$@"; }
step_shown() { _step_run shown "$@"; }

_step_run() {
    local mode=$1 name=$2
    shift 2
    local -
    set -o pipefail
    mkdir -p "$STEP_LOG_DIR"
    local log
    # The name's first words: a file name holds at most 255 bytes.
    log="$STEP_LOG_DIR/$(tr -cs 'A-Za-z0-9' '-' <<<"$name" | cut -c1-120 | sed 's/^-*//; s/-*$//').log"
    echo "==> $name"
    local started=$SECONDS status=0
    if [ "$mode" = shown ]; then
        # The command's own status (PIPESTATUS[0]), not tee's or grep's; a
        # filter that matches nothing is not a failure.
        "$@" 2>&1 | tee "$log" | { grep --line-buffered -E "${STEP_SHOW:-.}" || true; } || status=${PIPESTATUS[0]}
    else
        "$@" >"$log" 2>&1 || status=$?
    fi
    if [ "$status" -ne 0 ]; then
        {
            echo "==> FAILED: $name (exit status $status, after $((SECONDS - started)) s)"
            echo "==> The last $STEP_TAIL_LINES lines of its log, $log:"
            tail -n "$STEP_TAIL_LINES" "$log" | sed 's/^/    /'
        } >&2
        exit "$status"
    fi
    [ $((SECONDS - started)) -lt 5 ] || echo "    done in $((SECONDS - started)) s"
}
