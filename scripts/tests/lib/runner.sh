# What the tests of compare.sh share, sourced after checks.sh: run, turns, entries,
# no_standin_left, wait_until_hung and expect_runner_record. They read runner and ORDER_LOG
# (where the stand-in sweeps log "side round run").

# Runs the runner for one case: run NAME [VAR=VALUE ...] ARGUMENT ..., the assignments being
# environment for that run only; its output goes to $work/stdout and $work/stderr, its exit
# status to status.
run() {
  case_name=$1
  shift
  local vars=()
  while [[ ${1:-} == [A-Z]*=* ]]; do
    vars+=("$1")
    shift
  done
  : >"$ORDER_LOG"
  rm -f "$work/report-args" "$work/hung" "$work/args.log"
  status=0
  env "${vars[@]}" "$runner" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
}
# The runs of one round in the order they ran, "a1 b1 a2 ...".
turns() { awk -v round="$1" '$2 == round { printf "%s%s ", $1, $3 }' "$ORDER_LOG"; }
# The names in FOLDER, in version order, each followed by a space.
entries() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort -V | tr '\n' ' '; }
no_standin_left() {
  ! pgrep -f -- "$work/standin" >/dev/null || fail "a stand-in still runs: $(pgrep -af -- "$work/standin")"
}
# Waits, 30 s at most, for the stand-in that HANG_AT names to hang in round ROUND (it touches
# $work/hung first); a failure when it never does.
wait_until_hung() {
  for _ in $(seq 300); do
    [ ! -e "$work/hung" ] || break
    sleep 0.1
  done
  [ -e "$work/hung" ] || fail "round $1 never started: $(cat "$work/stderr")"
}
# The runner's record read through the format's own parser (formats/runner_format.hpp), which
# compare.sh cannot link: FILE must parse without a problem into what EXPECTED says.
# RUNNER_FORMAT_CHECK is set by CTest; by hand the check is skipped.
expect_runner_record() {
  if [ -z "${RUNNER_FORMAT_CHECK:-}" ]; then
    echo "SKIP [runner.txt format]: RUNNER_FORMAT_CHECK is not set (ctest sets it)"
    return
  fi
  local parsed
  parsed=$("$RUNNER_FORMAT_CHECK" "$1" 2>&1) || fail "$1 does not parse cleanly: $parsed"
  expect "$parsed" "$2" "$1 as the format reads it"
}
