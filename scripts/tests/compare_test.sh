#!/usr/bin/env bash
# Checks compare.sh with stand-ins that finish at once: a sweep that takes turns through the
# --take-turns protocol when asked, writes its result files and logs each of its runs, and a
# report that records how it was called. Covers the folder layout, the order and pinning of every
# schedule, partners that die or hang, failing sweeps, signals, and the refusals.
set -euo pipefail
runner=$(cd "$(dirname "$0")/.." && pwd)/compare.sh
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/runner.sh"
# The runner's temporary folder (the lockstep pipes) goes here, where the test sees it.
mkdir "$work/tmp"
export TMPDIR=$work/tmp

# The stand-in sweep. Its side is its file name (standin-a, standin-b); the round is the name of
# the folder it runs in. It makes STANDIN_RUNS runs (default 3) and logs "side round run" for each;
# with --take-turns IN,OUT it waits for a byte on IN before each run and writes one to OUT after
# it, numbered as kexbench numbers its turns (1 or 2 first, then 2 more each time; it grants the
# turn after the one it took): the end of IN, a write error or a byte out of order stops it with
# status 1, and so does a partner silent for TURN_TIMEOUT seconds (default 30); the byte after its
# last run may find the partner gone. FAIL_AT=side/round makes that sweep fail in its first run, HANG_AT=side/round
# makes it hang there holding its turn, after touching $work/hung. With RENDEZVOUS set it waits
# in its first run for the other side of its round, so it only succeeds when both run at the
# same time. NO_TAKE_TURNS=side makes that side refuse --take-turns as an older kexbench would.
# --counts LIST and --runs R are logged as "side round --counts LIST --runs R" in
# $work/options.log, or refused with status 2 by the side NO_COUNTS names; --help exits 0.
cat >"$work/standin" <<'STANDIN'
#!/usr/bin/env bash
set -euo pipefail
side=${0##*-}
round=$(basename "$PWD")
timeout=${TURN_TIMEOUT:-30}
in_fd= out_fd= last_turn= ring=2
export LC_ALL=C
unexpected() { echo "stand-in: unexpected arguments: $*" >&2 && exit 2; }
options= help=
while (($#)); do
  case $1 in
  --take-turns)
    (($# >= 2)) && [ "${NO_TAKE_TURNS:-}" != "$side" ] || unexpected "$@"
    IFS=, read -r in_fd out_fd <<<"$2"
    ;;
  --counts | --runs)
    (($# >= 2)) && [ "${NO_COUNTS:-}" != "$side" ] || unexpected "$@"
    options+=" $1 $2"
    ;;
  --help) help=1 && shift && continue ;;
  *) unexpected "$@" ;;
  esac
  shift 2
done
[ -z "$help" ] || exit 0
[ -z "$options" ] || echo "$side $round$options" >>"$work_dir/options.log"
trap '' PIPE
source "$turns_lib"
echo "stand-in sweep"
grep Cpus_allowed_list /proc/self/status >&2
runs=${STANDIN_RUNS:-3}
for run in $(seq "$runs"); do
  wait_turn
  echo "$side $round $run" >>"$ORDER_LOG"
  if ((run == 1)); then
    for n in $(seq 3 20); do printf '%d,%d,' $((n * n * 1000)) $((n * n * 1100)) >"$n.txt"; done
    if [ "${FAIL_AT:-}" = "$side/$round" ]; then
      echo "stand-in failure" >&2
      exit 3
    fi
    if [ "${HANG_AT:-}" = "$side/$round" ]; then
      touch "$work_dir/hung"
      exec -a "$work_dir/standin-hung" sleep 300
    fi
    if [ "${SLOW_AT:-}" = "$side/$round" ]; then
      sleep 30
      touch "$work_dir/slow-finished"
    fi
    if [ -n "${RENDEZVOUS:-}" ]; then
      touch "$RENDEZVOUS/$side-$round"
      other=a
      [ "$side" = b ] || other=b
      for _ in $(seq 100); do
        [ ! -e "$RENDEZVOUS/$other-$round" ] || break
        sleep 0.1
      done
      [ -e "$RENDEZVOUS/$other-$round" ] || { echo "the other side of round $round never ran alongside" >&2 && exit 1; }
    fi
  fi
  pass_turn "$( ((run < runs)) || echo last)"
done
STANDIN
sed -i "s|\$work_dir|$work|; s|\$turns_lib|$(cd "$(dirname "$0")" && pwd)/lib/turns.sh|" "$work/standin"
cp "$work/standin" "$work/standin-a"
cp "$work/standin" "$work/standin-b"
chmod +x "$work/standin-a" "$work/standin-b"

cat >"$work/report" <<EOF2
#!/usr/bin/env bash
echo "\$*" >"$work/report-args"
echo "stand-in report"
[ -z "\${REPORT_WARNING:-}" ] || echo "kexbench-report: warning: \$REPORT_WARNING" >&2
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

# The sweeps in the order they started, "side round" each.
order() { awk '$1 " " $2 != last { printf "%s %s ", $1, $2; last = $1 " " $2 }' "$ORDER_LOG"; }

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

# Lockstep: both sides on one CPU, strictly one run each in turn, A first in odd rounds.
out=$work/lockstep
run lockstep --schedule lockstep --rounds 3 --cpus "$first_cpu" "$a" "$b" "$out"
expect "$status" 0 "exit status"
expect "$(turns 1)" "a1 b1 a2 b2 a3 b3 " "turns of round 1"
expect "$(turns 2)" "b1 a1 b2 a2 b3 a3 " "turns of round 2"
expect "$(turns 3)" "a1 b1 a2 b2 a3 b3 " "turns of round 3"
for side in a b; do for round in 1 2 3; do expect_sweep "$out/$side/$round" "$first_cpu"; done; done
expect "$(entries "$out")" "a b report.txt runner.txt " "files of the output folder"
expect "$(sed -n '2,3p' "$out/runner.txt")" "schedule: lockstep
first: A in odd rounds, B in even rounds" "runner.txt"
expect_in "$out/runner.txt" "started: " "runner.txt"
expect_runner_record "$out/runner.txt" "schedule: lockstep
a_first_in_odd_rounds: yes"
expect "$(cat "$work/report-args")" "$out/a $out/b --svg $out/compare.svg" "report arguments"
expect "$(cat "$work/stdout")" "stand-in report" "standard output"
expect_in "$work/stderr" "round 2 of 3: A and B taking turns on CPU $first_cpu, B first ..." "progress"
expect "$(entries "$TMPDIR")" "" "temporary files left behind"

# --counts and --runs go to every sweep of both sides as given, in each schedule, after each
# executable was asked whether it takes them; one that refuses them stops the runner first.
for schedule in lockstep duet alternating; do
  rm -f "$work/options.log"
  cpu_arg=$first_cpu
  [ "$schedule" != duet ] || cpu_arg=$first_cpu,$last_cpu
  if [ "$schedule" = duet ] && [ "$first_cpu" = "$last_cpu" ]; then
    echo "SKIP [options in duet]: one CPU only"
    continue
  fi
  run "options-$schedule" STANDIN_RUNS=2 --schedule "$schedule" --cpus "$cpu_arg" --counts 3,10 \
    --runs=50 --rounds 2 "$a" "$b" "$work/options-$schedule"
  expect "$status" 0 "exit status ($schedule)"
  expect "$(sort "$work/options.log" | tr '\n' ' ')" \
    "a 1 --counts 3,10 --runs 50 a 2 --counts 3,10 --runs 50 b 1 --counts 3,10 --runs 50 b 2 --counts 3,10 --runs 50 " \
    "options of every sweep ($schedule)"
  expect_in "$work/options-$schedule/runner.txt" ", each sweep with --counts 3,10 --runs 50" "runner.txt"
done
rm -f "$work/options.log"
run options-refused NO_COUNTS=b --counts 3,10 "$a" "$b" "$work/options-refused"
expect "$status" 2 "exit status"
expect_in "$work/stderr" "compare.sh: $b refuses --counts 3,10 (exit status 2): stand-in: unexpected arguments: --counts 3,10 --help" "message"
[ ! -e "$work/options-refused" ] || fail "a refused option left $work/options-refused"
[ ! -s "$ORDER_LOG" ] || fail "a refused option ran a sweep: $(cat "$ORDER_LOG")"
run options-without-value "$a" "$b" "$work/options-without-value" --runs
expect "$status" 2 "exit status"
expect_in "$work/stderr" "compare.sh: --runs needs a value" "message"

# --quick is one lockstep round of the measured shorter sweep, given to both sides; it takes no
# size or schedule of its own, nor one executable.
rm -f "$work/options.log"
run quick STANDIN_RUNS=2 --quick --cpus "$first_cpu" "$a" "$b" "$work/quick"
expect "$status" 0 "exit status (--quick)"
expect "$(sort "$work/options.log" | tr '\n' ' ')" \
  "a 1 --counts 3,6,10,14,20 --runs 100 b 1 --counts 3,6,10,14,20 --runs 100 " "options of every sweep (--quick)"
expect "$(turns 1)" "a1 b1 a2 b2 " "turns (--quick)"
expect "$(entries "$work/quick/a")" "1 " "rounds (--quick)"
expect_in "$work/quick/runner.txt" "schedule: lockstep" "runner.txt (--quick)"
for extra in "--rounds 2" "--schedule duet" "--counts 3,10" "--runs 50"; do
  read -ra extra_args <<<"$extra"
  run "quick with $extra" --quick "${extra_args[@]}" "$a" "$b" "$work/quick-refused"
  expect "$status" 2 "exit status (--quick $extra)"
  expect_in "$work/stderr" "compare.sh: --quick is one lockstep round (or ring) of a set size: not with --rounds, another --schedule, --counts or --runs" "message (--quick $extra)"
  [ ! -e "$work/quick-refused" ] || fail "--quick $extra left $work/quick-refused"
done
# A quick round whose report says a count lost its estimate to preemption is not trusted (exit
# status 4, its folders and report kept); a few preempted runs leave it trusted.
run quick-preempted STANDIN_RUNS=1 REPORT_WARNING="a/1: 100 of 500 runs were preempted, at N = 20 (100); N = 20 kept fewer than 100 runs and has no estimate from this sweep" \
  --quick --cpus "$first_cpu" "$a" "$b" "$work/quick-preempted"
expect "$status" 4 "exit status (--quick, preempted)"
expect_in "$work/stderr" "compare.sh: not trusted: runs of this quick round were preempted until a count had no estimate (see the warnings above); run it again with CPU $first_cpu to itself" "message (--quick, preempted)"
expect_in "$work/stderr" "has no estimate from this sweep" "the report's warning (--quick, preempted)"
expect "$(cat "$work/quick-preempted/report.txt")" "stand-in report" "report.txt (--quick, preempted)"
run quick-few-preempted STANDIN_RUNS=1 REPORT_WARNING="a/1: 2 of 500 runs were preempted, at N = 20 (2)" \
  --quick --cpus "$first_cpu" "$a" "$b" "$work/quick-few-preempted"
expect "$status" 0 "exit status (--quick, a few runs preempted)"
run "quick with one executable" --quick "$a" "$work/quick-refused"
expect "$status" 2 "exit status (--quick, one executable)"
expect_in "$work/stderr" "compare.sh: --quick compares executables: expected EXE_A EXE_B OUT" "message (--quick, one executable)"

# The default schedule is lockstep, one round on the last CPU; a leading zero is fine.
run lockstep-default STANDIN_RUNS=1 "$a" "$b" "$work/default"
expect "$status" 0 "exit status"
expect "$(turns 1)" "a1 b1 " "turns"
expect "$(entries "$work/default/a")" "1 " "rounds"
expect_sweep "$work/default/b/1" "$last_cpu"
expect_in "$work/default/runner.txt" "schedule: lockstep" "runner.txt"
run lockstep-leading-zero STANDIN_RUNS=1 --rounds 02 "$a" "$a" "$work/leading-zero"
expect "$status" 0 "exit status"
expect "$(entries "$work/leading-zero/a")" "1 2 " "rounds"

# A partner that dies: the other one sees the end of its pipe at once (the runner holds no end of
# either pipe), the round is reported failed with both outcomes and moved aside, the rounds
# before it stay, no later round runs, no report is made and nothing is left running. The dying
# sweep runs first or second, on either side.
while IFS='|' read -r name fail_at failed_round status_a status_b survivor kept; do
  out=$work/dies-${fail_at/\//-}
  run "partner dies: $name" FAIL_AT="$fail_at" --rounds 3 --cpus "$first_cpu" "$a" "$b" "$out"
  expect "$status" 1 "exit status"
  expect_in "$work/stderr" "round $failed_round of 3: the sweep of A ended with exit status $status_a and the sweep of B ended with exit status $status_b (see $out/incomplete/a/$failed_round/stderr.txt and $out/incomplete/b/$failed_round/stderr.txt)" "message"
  expect_in "$work/stderr" "the incomplete round $failed_round was moved to $out/incomplete/a/$failed_round $out/incomplete/b/$failed_round" "message"
  expect_in "$out/incomplete/$survivor/$failed_round/stderr.txt" "stand-in: fd 3: end of file" "the partner's own message"
  expect "$(entries "$out/a")" "$kept" "rounds kept in a"
  expect "$(entries "$out/b")" "$kept" "rounds kept in b"
  [ ! -e "$work/report-args" ] || fail "the report ran after a failed round"
  no_standin_left
  expect "$(entries "$TMPDIR")" "" "temporary files left behind"
done <<CASES
A, running first|a/1|1|3|1|b|
B, running second|b/1|1|1|3|a|
A, running second|a/2|2|3|1|b|1 
CASES
expect_in "$work/stderr" "the finished rounds 1..1 are kept in $out/a and $out/b" "message"

# A partner that hangs holding its turn: the other one gives up (kexbench after 60 s, this
# stand-in after 1 s), and the runner stops the hung one instead of waiting for it.
run "partner hangs" HANG_AT=b/1 TURN_TIMEOUT=1 --rounds 2 "$a" "$b" "$work/hangs"
expect "$status" 1 "exit status"
expect_in "$work/stderr" "round 1 of 2: the sweep of A ended with exit status 1 and the sweep of B was stopped by the runner" "message"
expect_in "$work/hangs/incomplete/a/1/stderr.txt" "did not answer" "the partner's own message"
no_standin_left

# An executable without --take-turns: the round fails at once, and the message says what to do.
run "no --take-turns" NO_TAKE_TURNS=b --rounds 1 "$a" "$b" "$work/no-take-turns"
expect "$status" 1 "exit status"
expect_in "$work/stderr" "the sweep of A ended with exit status 1 and the sweep of B ended with exit status 2" "message"
expect_in "$work/stderr" "an executable without --take-turns cannot run in lockstep (use --schedule duet or alternating)" "message"
expect_in "$work/no-take-turns/incomplete/b/1/stderr.txt" "stand-in: unexpected arguments: --take-turns 3,4" "B's own message"
no_standin_left

# SIGINT (also when started in the background by a script, which leaves SIGINT ignored: this
# script starts it so) and SIGTERM stop the sweeps, set the round aside and give 128 + signal.
while read -r signal expected_status; do
  case_name="interrupted by SIG$signal"
  out=$work/signal-$signal
  : >"$ORDER_LOG"
  rm -f "$work/hung"
  status=0
  HANG_AT=b/2 TURN_TIMEOUT=20 "$runner" --rounds 3 "$a" "$b" "$out" >"$work/stdout" 2>"$work/stderr" &
  pid=$!
  wait_until_hung 2
  kill -"$signal" "$pid"
  wait "$pid" || status=$?
  expect "$status" "$expected_status" "exit status"
  expect_in "$work/stderr" "interrupted by SIG$signal in round 2 of 3; the finished rounds 1..1 are kept in $out/a and $out/b; the incomplete round 2 was moved to $out/incomplete/a/2 $out/incomplete/b/2" "message"
  expect "$(entries "$out/a") $(entries "$out/b")" "1  1 " "rounds kept"
  no_standin_left
  expect "$(entries "$TMPDIR")" "" "temporary files left behind"
done <<CASES
INT 130
TERM 143
CASES

out=$work/fresh
run alternating --schedule alternating --rounds 3 --cpus "$first_cpu" "$a" "$b" "$out"
expect "$status" 0 "exit status"
expect "$(order)" "a 1 b 1 b 2 a 2 a 3 b 3 " "order of the sweeps"
for side in a b; do for round in 1 2 3; do expect_sweep "$out/$side/$round" "$first_cpu"; done; done
expect "$(entries "$out")" "a b report.txt runner.txt " "files of the output folder"
expect_in "$out/runner.txt" "schedule: alternating" "runner.txt"
expect "$(grep -c first: "$out/runner.txt")" 0 "runner.txt: a first: line for a schedule without turns"
expect_runner_record "$out/runner.txt" "schedule: alternating
a_first_in_odd_rounds: no"
expect "$(cat "$work/report-args")" "$out/a $out/b --svg $out/compare.svg" "report arguments"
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
  expect "$status" 1 "exit status"
  expect_in "$work/stderr" "round 1 of 2: the sweep of A ended with exit status 3 and the sweep of B was stopped by the runner" "message"
  no_standin_left
  [ ! -e "$work/slow-finished" ] || fail "the runner waited for the other side to finish"
  [ ! -e "$work/duet-failing/a/2" ] || fail "a round ran after the failing one"
else
  echo "SKIP [duet]: the duet schedule pins A and B to two different CPUs; this process may use only CPU ${allowed[*]}"
fi

out=$work/single
run single --rounds 3 "$a" "$out"
expect "$status" 0 "exit status"
for round in 1 2 3; do expect_sweep "$out/$round" "$last_cpu"; done
expect "$(entries "$out")" "1 2 3 report.txt runner.txt " "files of the output folder"
expect_runner_record "$out/runner.txt" "schedule: single
a_first_in_odd_rounds: no"
expect "$(cat "$work/report-args")" "$out --svg $out/chart.svg" "report arguments"

run single-failing FAIL_AT=a/2 --rounds 3 "$a" "$work/single-failing"
expect "$status" 1 "exit status"
expect_in "$work/stderr" "round 2 of 3: the sweep failed with exit status 3 (see $work/single-failing/2/stderr.txt); the finished sweeps 1..1 are kept in $work/single-failing; the incomplete sweep 2 is in $work/single-failing/2: remove it before reporting $work/single-failing" "message"

run failing-sweep FAIL_AT=b/2 --schedule alternating --rounds 3 "$a" "$b" "$work/failing"
expect "$status" 1 "exit status"
expect_in "$work/stderr" "round 2 of 3: the sweep of B failed with exit status 3 (see $work/failing/incomplete/b/2/stderr.txt); the finished rounds 1..1 are kept in $work/failing/a and $work/failing/b; the incomplete round 2 was moved to $work/failing/incomplete/b/2" "message"
expect "$(order)" "a 1 b 1 b 2 " "sweeps run before stopping"
expect "$(entries "$work/failing/b")" "1 " "rounds kept in b"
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
zero rounds with zeros|--rounds must be a positive integer, not '000'|--rounds 000 $a $b $work/o
negative rounds|--rounds must be a positive integer|--rounds -1 $a $b $work/o
rounds not a number|not '3x'|--rounds 3x $a $b $work/o
rounds beyond the limit|--rounds must be at most 9999, not '10000'|--rounds 10000 $a $b $work/o
rounds at the limit, then a missing executable|$work/no-such-exe: not an executable file|--rounds 9999 $a $work/no-such-exe $work/o
rounds at the limit with zeros, then a missing executable|$work/no-such-exe: not an executable file|--rounds 09999 $a $work/no-such-exe $work/o
rounds without a value|--rounds needs a value|$a $b $work/o --rounds
unknown schedule|unknown schedule 'sideways'|--schedule sideways $a $b $work/o
schedule with one executable|--schedule needs two executables|--schedule duet $a $work/o
unknown option|unknown option '--fast'|--fast $a $b $work/o
missing executable|$work/no-such-exe: not an executable file|$a $work/no-such-exe $work/o
executable not executable|$work/not-executable: not an executable file|$work/not-executable $work/o
output holds results|$work/holds-results already exists|$a $b $work/holds-results
output is a file|$work/plain-file already exists|$a $b $work/plain-file
CPU not allowed|CPU '99999' is not one this process may use|--cpus 99999 $a $work/o
CPU not a number|CPU 'x' is not one this process may use|--cpus x $a $work/o
duet with one CPU|the duet schedule needs 2 CPU(s)|--schedule duet --cpus $first_cpu $a $b $work/o
duet on one CPU twice|duet needs two different CPUs|--schedule duet --cpus $first_cpu,$first_cpu $a $b $work/o
lockstep with two CPUs|the lockstep schedule needs 1 CPU(s)|--cpus $first_cpu,$last_cpu $a $b $work/o
alternating with two CPUs|the alternating schedule needs 1 CPU(s)|--schedule alternating --cpus $first_cpu,$last_cpu $a $b $work/o
CASES
expect "$(cat "$work/holds-results/summary.txt")" "earlier result" "earlier result kept"
[ ! -e "$work/o" ] || fail "a refused run created its output folder"

finish "all runner checks passed"
