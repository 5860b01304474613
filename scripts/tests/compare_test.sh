#!/usr/bin/env bash
# Checks compare.sh with stand-ins that finish at once: a sweep that writes its result files and
# logs which side and round it is, and a report that records how it was called. Covers the folder
# layout, the order and pinning of both schedules, a failing sweep and the refusals.
set -euo pipefail
runner=$(cd "$(dirname "$0")/.." && pwd)/compare.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-in sweep. Its side is its file name (standin-a, standin-b); the round is the name of
# the folder it runs in. With RENDEZVOUS set it waits for the other side of its round, so it only
# succeeds when both run at the same time; FAIL_AT=side/round makes that sweep fail.
cat >"$work/standin" <<'STANDIN'
#!/usr/bin/env bash
set -euo pipefail
side=${0##*-}
round=$(basename "$PWD")
for n in $(seq 3 20); do printf '%d,%d,' $((n * n * 1000)) $((n * n * 1100)) >"$n.txt"; done
echo "$side $round" >>"$ORDER_LOG"
echo "stand-in sweep"
grep Cpus_allowed_list /proc/self/status >&2
if [ -n "${RENDEZVOUS:-}" ]; then
  touch "$RENDEZVOUS/$side-$round"
  other=a
  [ "$side" = b ] || other=b
  for _ in $(seq 100); do
    [ ! -e "$RENDEZVOUS/$other-$round" ] || exit 0
    sleep 0.1
  done
  echo "the other side of round $round never ran alongside" >&2
  exit 1
fi
if [ "${FAIL_AT:-}" = "$side/$round" ]; then
  echo "stand-in failure" >&2
  exit 3
fi
if [ "${SLOW_AT:-}" = "$side/$round" ]; then
  sleep 30
  touch "$work_dir/slow-finished"
fi
STANDIN
sed -i "s|\$work_dir|$work|" "$work/standin"
cp "$work/standin" "$work/standin-a"
cp "$work/standin" "$work/standin-b"
chmod +x "$work/standin-a" "$work/standin-b"

cat >"$work/report" <<EOF2
#!/usr/bin/env bash
echo "\$*" >"$work/report-args"
echo "stand-in report"
exit \${REPORT_STATUS:-0}
EOF2
chmod +x "$work/report"
export KEXBENCH_REPORT=$work/report ORDER_LOG=$work/order.log
a=$work/standin-a
b=$work/standin-b

mapfile -t allowed < <(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | tr , '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
first_cpu=${allowed[0]}
last_cpu=${allowed[-1]}

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}
expect() { [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"; }
expect_in() { grep -qF -- "$2" "$1" || fail "$3: '$2' not in $(basename "$1"): $(cat "$1")"; }

# Runs the runner for one case: run NAME [VAR=VALUE ...] ARGUMENT ..., the assignments being
# environment for that run only.
run() {
  case_name=$1
  shift
  local vars=()
  while [[ ${1:-} == [A-Z]*=* ]]; do
    vars+=("$1")
    shift
  done
  : >"$ORDER_LOG"
  rm -f "$work/report-args"
  status=0
  env "${vars[@]}" "$runner" "$@" >"$work/stdout" 2>"$work/stderr" || status=$?
}
order() { tr '\n' ' ' <"$ORDER_LOG"; }
entries() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort -V | tr '\n' ' '; }

# A sweep folder holds the result files, the standard output and the standard error of its sweep,
# which ran on the given CPU.
expect_sweep() {
  local folder=$1 cpu=$2
  [ -d "$folder" ] || { fail "$folder missing" && return; }
  expect "$(entries "$folder")" \
    "3.txt 4.txt 5.txt 6.txt 7.txt 8.txt 9.txt 10.txt 11.txt 12.txt 13.txt 14.txt 15.txt 16.txt 17.txt 18.txt 19.txt 20.txt stderr.txt summary.txt " \
    "files of $folder"
  expect "$(cat "$folder/summary.txt")" "stand-in sweep" "$folder/summary.txt"
  expect "$(awk '{ print $2 }' "$folder/stderr.txt")" "$cpu" "CPU of the sweep in $folder"
}

out=$work/fresh
run alternating --schedule alternating --rounds 3 --cpus "$first_cpu" "$a" "$b" "$out"
expect "$status" 0 "exit status"
expect "$(order)" "a 1 b 1 b 2 a 2 a 3 b 3 " "order of the sweeps"
for side in a b; do for round in 1 2 3; do expect_sweep "$out/$side/$round" "$first_cpu"; done; done
expect "$(entries "$out")" "a b report.txt runner.txt " "files of the output folder"
expect_in "$out/runner.txt" "schedule: alternating" "runner.txt"
expect "$(cat "$work/report-args")" "$out/a $out/b --svg $out/compare.svg" "report arguments"
expect "$(cat "$work/stdout")" "stand-in report" "standard output"
expect "$(cat "$out/report.txt")" "stand-in report" "report.txt"
expect_in "$work/stderr" "round 2 of 3: B (CPU $first_cpu) ..." "progress"

if ((${#allowed[@]} >= 2)); then
  mkdir "$work/rendezvous" "$work/empty"
  out=$work/empty
  run duet RENDEZVOUS="$work/rendezvous" --schedule duet --rounds 2 --cpus "$first_cpu,$last_cpu" \
    "$a" "$b" "$out"
  expect "$status" 0 "exit status (an existing empty output folder is fine)"
  for round in 1 2; do
    expect_sweep "$out/a/$round" "$first_cpu"
    expect_sweep "$out/b/$round" "$last_cpu"
  done
  expect_in "$work/stderr" "round 2 of 2: A (CPU $first_cpu) and B (CPU $last_cpu) at once ..." "progress"

  run duet-default-cpus --schedule duet --rounds 1 "$a" "$a" "$work/same"
  expect "$status" 0 "exit status (EXE_A equal to EXE_B)"
  expect_sweep "$work/same/a/1" "${allowed[-2]}"
  expect_sweep "$work/same/b/1" "$last_cpu"

  # A failing side stops the other one at once instead of leaving it running.
  run duet-failing FAIL_AT=a/1 SLOW_AT=b/1 --schedule duet --rounds 2 "$a" "$b" "$work/duet-failing"
  [ "$status" -ne 0 ] || fail "a failing sweep exited with status 0"
  expect_in "$work/stderr" "round 1 of 2: the sweep of A in $work/duet-failing/a/1 failed" "message"
  ! pgrep -f -- "$b" >/dev/null || fail "the other side's sweep still runs"
  [ ! -e "$work/slow-finished" ] || fail "the runner waited for the other side to finish"
  [ ! -e "$work/duet-failing/a/2" ] || fail "a round ran after the failing one"
fi

out=$work/single
run single --rounds 3 "$a" "$out"
expect "$status" 0 "exit status"
for round in 1 2 3; do expect_sweep "$out/$round" "$last_cpu"; done
expect "$(entries "$out")" "1 2 3 report.txt runner.txt " "files of the output folder"
expect "$(cat "$work/report-args")" "$out --svg $out/chart.svg" "report arguments"

run failing-sweep FAIL_AT=b/2 --schedule alternating --rounds 3 "$a" "$b" "$work/failing"
[ "$status" -ne 0 ] || fail "a failing sweep exited with status 0"
expect_in "$work/stderr" "round 2 of 3: the sweep of B in $work/failing/b/2 failed with exit status 3" "message"
expect "$(order)" "a 1 b 1 b 2 " "sweeps run before stopping"
[ ! -e "$work/report-args" ] || fail "the report ran after a failed sweep"

run failing-report REPORT_STATUS=1 --rounds 1 "$a" "$b" "$work/failing-report"
[ "$status" -ne 0 ] || fail "a failing report gave exit status 0"
expect_in "$work/stderr" "kexbench-report" "message"

run missing-report KEXBENCH_REPORT="$work/no-such-report" --rounds 1 "$a" "$b" "$work/missing-report"
expect "$status" 1 "exit status"
expect_in "$work/stderr" "--target kexbench-report" "message"
expect "$(order)" "" "sweeps run without a report to read them"

# Refusals: exit status 2, the usage on standard error, no sweep run and nothing overwritten.
mkdir "$work/holds-results"
echo "earlier result" >"$work/holds-results/summary.txt"
touch "$work/plain-file" "$work/not-executable"
while IFS='|' read -r name message args; do
  read -ra argv <<<"$args"
  run "refuses $name" "${argv[@]}"
  expect "$status" 2 "exit status"
  expect_in "$work/stderr" "$message" "message"
  expect_in "$work/stderr" "Usage:" "usage"
  expect "$(order)" "" "sweeps run"
done <<CASES
no arguments|expected EXE_A EXE_B OUT or EXE OUT|
four arguments|got 4 argument(s)|$a $b $b $work/o
zero rounds|--rounds must be a positive integer, not '0'|--rounds 0 $a $b $work/o
negative rounds|--rounds must be a positive integer|--rounds -1 $a $b $work/o
rounds not a number|not '3x'|--rounds 3x $a $b $work/o
rounds without a value|--rounds needs a value|$a $b $work/o --rounds
unknown schedule|unknown schedule 'sideways'|--schedule sideways $a $b $work/o
schedule with one executable|--schedule needs two executables|--schedule duet $a $work/o
unknown option|unknown option '--fast'|--fast $a $b $work/o
missing executable|$work/no-such-exe: not an executable file|$a $work/no-such-exe $work/o
executable not executable|$work/not-executable: not an executable file|$work/not-executable $work/o
output holds results|$work/holds-results already exists|$a $b $work/holds-results
output is a file|$work/plain-file already exists|$a $b $work/plain-file
CPU not allowed|CPU '99999' is not one this process may use|--cpus 99999 $a $work/o
duet with one CPU|the duet schedule needs 2 CPU(s)|--schedule duet --cpus $first_cpu $a $b $work/o
duet on one CPU twice|duet needs two different CPUs|--schedule duet --cpus $first_cpu,$first_cpu $a $b $work/o
alternating with two CPUs|the alternating schedule needs 1 CPU(s)|--schedule alternating --cpus $first_cpu,$last_cpu $a $b $work/o
CASES
expect "$(cat "$work/holds-results/summary.txt")" "earlier result" "earlier result kept"
[ ! -e "$work/o" ] || fail "a refused run created its output folder"

((failures == 0)) || { echo "$failures failure(s)" >&2 && exit 1; }
echo "all runner checks passed"
