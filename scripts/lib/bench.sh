# SPDX-License-Identifier: MIT
# What the benchmark scripts share around bench_runner (build-bench/tests/bench/).
#   bench_runner_options          sets BENCH_OPTIONS from ROUNDS (RUNS too)
#                                 and BENCH_CPU (the processor to pin to; the
#                                 last one allowed when unset)
#   bench_controlled ARGS...      runs the runner with --control and ARGS,
#                                 answering its steps with the script's own
#                                 functions, outside the timed span:
#                                 bench_before ROW (before each run) and
#                                 bench_check STATUS ROW (after it); each
#                                 succeeds or fails the round. Its status is
#                                 the runner's.

bench_runner_options() {
    BENCH_OPTIONS=(--rounds "${ROUNDS:-${RUNS:-100}}")
    [ -z "${BENCH_CPU:-}" ] || BENCH_OPTIONS+=(--cpu "$BENCH_CPU")
}

bench_controlled() {
    local step status row runner answers table
    # The runner's table goes where the script's output goes; its questions
    # come on the coprocess's pipe.
    exec {table}>&1
    coproc BENCH_RUNNER_CONTROL { "$PWD/build-bench/tests/bench/bench_runner" --control "$@" 3>&1 >&"$table"; }
    runner=$BENCH_RUNNER_CONTROL_PID
    exec {answers}>&"${BENCH_RUNNER_CONTROL[1]}"
    while read -r step status row <&"${BENCH_RUNNER_CONTROL[0]}"; do
        if [ "$step" = before ]; then
            bench_before "$status${row:+ $row}" </dev/null >/dev/null 2>&1 && echo ok || echo failed
        else
            bench_check "$status" "$row" </dev/null >/dev/null 2>&1 && echo ok || echo failed
        fi >&"$answers"
    done
    exec {answers}>&- {table}>&-
    wait "$runner"
}
