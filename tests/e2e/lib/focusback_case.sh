# SPDX-License-Identifier: MIT
# One case of focusback as every end-to-end script checks it: a run bounded
# to 10 s, timed, silent on both outputs, and the status it must end with.
# Sourced after harness.sh with FOCUSBACK set. A script whose session's
# clients run otherwise (as another user, in another environment) sets
# FOCUSBACK_RUN to that command line, focusback last.
FOCUSBACK_RUN=("$FOCUSBACK")
ERR="$E2E_DIR/err" OUT="$E2E_DIR/out"
NOBODY=999999999  # a pid that owns no window

# Runs focusback with ARGS through FOCUSBACK_RUN and sets STATUS and
# ELAPSED_MS; its output must be empty. After "--" the rest is the whole
# command line, focusback run through it.
run_focusback() {
    local command=("${FOCUSBACK_RUN[@]}" "$@")
    [ "${1:-}" = -- ] && command=("${@:2}")
    e2e_timed timeout 10 "${command[@]}" >"$OUT" 2>"$ERR" </dev/null
    STATUS=$?
    [ -s "$OUT" ] && fail "focusback $*: printed on standard output" "$(head -c 200 "$OUT")"
    [ -s "$ERR" ] && fail "focusback $*: printed on standard error" "$(head -c 200 "$ERR")"
    return 0
}
expect_status() {  # expect_status NAME STATUS ARGS...
    local name=$1 expected=$2
    shift 2
    run_focusback "$@"
    check "$name: status $expected (was $STATUS, ${ELAPSED_MS} ms)" test "$STATUS" -eq "$expected"
}
