#!/usr/bin/env bash
# Checks compare.sh --schedule ring with stand-ins that finish at once and take turns through
# the numbered protocol of kexbench --take-turns --ring: the order of the runs in odd and even
# rounds, the folders and runner.txt, the options every side gets, a side that dies, hangs,
# answers twice or out of turn, refusals, an interrupt; then, when KEXBENCH names a built
# kexbench, a short ring of three real sweeps.
set -euo pipefail
runner=$(cd "$(dirname "$0")/.." && pwd)/compare.sh
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/lib/runner.sh"
mkdir "$work/tmp"
export TMPDIR=$work/tmp

# The stand-in sweep. Its side is its file name (standin-a, standin-b, ...); the round is the
# name of the folder it runs in. It logs its arguments as "side round ARGUMENTS" in args.log,
# makes STANDIN_RUNS runs (default 3) and logs "side round run" for each in ORDER_LOG. With
# --take-turns IN,OUT [--ring S] (S 2 by default) it reads a byte on IN before each run and
# writes one to OUT after it, numbered as kexbench numbers its turns (1 to S first, then S more
# each time; it grants the turn after the one it took): the end of IN, a write error or a byte
# out of order stops it with status 1, and so does silence for TURN_TIMEOUT seconds (default
# 30); the byte after its last run may find the partner gone. At side/round: FAIL_AT fails in
# its first run, HANG_AT hangs there holding its turn (after touching $work/hung), TWICE_AT
# grants the next turn twice after its first run, SKIP_AT grants one that is not due (a turn
# too far) after it. NO_RING=side refuses --ring as an older kexbench would; --help exits 0.
cat >"$work/standin" <<'STANDIN'
#!/usr/bin/env bash
set -euo pipefail
side=${0##*-}
round=$(basename "$PWD")
timeout=${TURN_TIMEOUT:-30}
in_fd= out_fd= last_turn= ring=2 help=
export LC_ALL=C
unexpected() { echo "stand-in: unexpected arguments: $*" >&2 && exit 2; }
arguments="$*"
while (($#)); do
  case $1 in
  --take-turns) (($# >= 2)) || unexpected "$@"; IFS=, read -r in_fd out_fd <<<"$2" ;;
  --ring) (($# >= 2)) && [ "${NO_RING:-}" != "$side" ] || unexpected "$@"; ring=$2 ;;
  --counts | --runs) (($# >= 2)) || unexpected "$@" ;;
  --help) help=1 && shift && continue ;;
  *) unexpected "$@" ;;
  esac
  shift 2
done
[ -z "$help" ] || exit 0
echo "$side $round $arguments" >>"$work_dir/args.log"
trap '' PIPE
source "$turns_lib"
echo "stand-in sweep"
grep Cpus_allowed_list /proc/self/status >&2
runs=${STANDIN_RUNS:-3}
for run in $(seq "$runs"); do
  wait_turn
  echo "$side $round $run" >>"$ORDER_LOG"
  if ((run == 1)); then
    for n in 3 10; do printf '%d,' $((n * n * 1000)) >"$n.txt"; done
    if [ "${FAIL_AT:-}" = "$side/$round" ]; then
      echo "stand-in failure" >&2
      exit 3
    fi
    if [ "${HANG_AT:-}" = "$side/$round" ]; then
      touch "$work_dir/hung"
      exec -a "$work_dir/standin-hung" sleep 300
    fi
    [ "${TWICE_AT:-}" != "$side/$round" ] || pass_turn ""
    [ "${SKIP_AT:-}" != "$side/$round" ] || last_turn=$((last_turn + 1))
  fi
  pass_turn "$( ((run < runs)) || echo last)"
done
STANDIN
sed -i "s|\$work_dir|$work|; s|\$turns_lib|$(cd "$(dirname "$0")" && pwd)/lib/turns.sh|" "$work/standin"
for side in a b c d; do
  cp "$work/standin" "$work/standin-$side"
  chmod +x "$work/standin-$side"
done
cat >"$work/report" <<EOF2
#!/usr/bin/env bash
echo "\$*" >>"$work/report-args"
echo "stand-in report \$2"
[ -z "\${REPORT_WARNING:-}" ] || echo "kexbench-report: warning: \$REPORT_WARNING" >&2
exit \${REPORT_STATUS:-0}
EOF2
chmod +x "$work/report"
export KEXBENCH_REPORT=$work/report ORDER_LOG=$work/order.log
a=$work/standin-a b=$work/standin-b c=$work/standin-c d=$work/standin-d

mapfile -t allowed < <(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | tr , '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
cpu=${allowed[0]}

expect_sweep() {
  local folder=$1
  [ -d "$folder" ] || { fail "$folder missing" && return; }
  expect "$(entries "$folder")" "3.txt 10.txt stderr.txt summary.txt " "files of $folder"
  expect "$(awk '{ print $2 }' "$folder/stderr.txt")" "$cpu" "CPU of the sweep in $folder"
}

# Three sides on one CPU: one run each in the order A, B, C in odd rounds and C, B, A in even
# rounds, each side's sweeps in its own folder, and the ranked report of every side.
out=$work/ring
run ring --schedule ring --rounds 3 --cpus "$cpu" "$a" "$b" "$c" "$out"
expect "$status" 0 "exit status"
expect "$(turns 1)" "a1 b1 c1 a2 b2 c2 a3 b3 c3 " "turns of round 1"
expect "$(turns 2)" "c1 b1 a1 c2 b2 a2 c3 b3 a3 " "turns of round 2"
expect "$(turns 3)" "a1 b1 c1 a2 b2 c2 a3 b3 c3 " "turns of round 3"
for side in a b c; do for round in 1 2 3; do expect_sweep "$out/$side/$round"; done; done
expect "$(entries "$out")" "a b c report.txt runner.txt " "files of the output folder"
expect "$(sort "$work/args.log" | awk '{ $2 = ""; print }' | uniq | tr '\n' ' ')" \
  "a  --take-turns 3,4 --ring 3 b  --take-turns 3,4 --ring 3 c  --take-turns 3,4 --ring 3 " "arguments of the sweeps"
expect "$(sed -n '1p' "$out/runner.txt")" \
  "3 round(s), A = $a, B = $b and C = $c taking turns run by run in a ring on CPU $cpu" "runner.txt's plan"
expect "$(sed -n '2,4p' "$out/runner.txt")" "schedule: lockstep
first: the sides in order in odd rounds, in reverse order in even rounds
sides: a, b, c" "runner.txt"
expect_in "$out/runner.txt" "started: " "runner.txt"
expect_runner_record "$out/runner.txt" "schedule: lockstep
a_first_in_odd_rounds: yes
sides: a b c"
expect "$(cat "$work/report-args")" "$out/a $out/b $out/c --svg $out/rank.svg" "report arguments: the ranking"
expect "$(cat "$out/report.txt")" "stand-in report $out/b" "report.txt"
expect "$(cat "$work/stdout")" "$(cat "$out/report.txt")" "standard output"
expect_in "$work/stderr" "round 2 of 3: C, B and A taking turns in a ring on CPU $cpu ..." "progress"
expect "$(entries "$TMPDIR")" "" "temporary files left behind"

# Four sides, the default of one round, and a shorter sweep's options for every side.
out=$work/four
run four STANDIN_RUNS=2 --schedule ring --cpus "$cpu" --counts 3,10 --runs 50 "$a" "$b" "$c" "$d" "$out"
expect "$status" 0 "exit status"
expect "$(turns 1)" "a1 b1 c1 d1 a2 b2 c2 d2 " "turns"
expect "$(entries "$out")" "a b c d report.txt runner.txt " "files of the output folder"
expect "$(awk '{ print $1, $3, $4, $5, $6, $7, $8, $9, $10 }' "$work/args.log" | sort | tr '\n' ' ')" \
  "a --take-turns 3,4 --ring 4 --counts 3,10 --runs 50 b --take-turns 3,4 --ring 4 --counts 3,10 --runs 50 c --take-turns 3,4 --ring 4 --counts 3,10 --runs 50 d --take-turns 3,4 --ring 4 --counts 3,10 --runs 50 " \
  "arguments of the sweeps"
expect_in "$out/runner.txt" "1 round(s), A = $a, B = $b, C = $c and D = $d taking turns run by run in a ring on CPU $cpu, each sweep with --counts 3,10 --runs 50" "runner.txt"
expect_in "$out/runner.txt" "sides: a, b, c, d" "runner.txt"
expect_runner_record "$out/runner.txt" "schedule: lockstep
a_first_in_odd_rounds: yes
sides: a b c d"

# --quick with a ring: one ring of the quick round's shorter sweep, every side given it.
out=$work/quick-ring
run quick-ring STANDIN_RUNS=2 --quick --schedule ring --cpus "$cpu" "$a" "$b" "$c" "$out"
expect "$status" 0 "exit status"
expect "$(awk '{ print $1, $7, $8, $9, $10 }' "$work/args.log" | sort -u | tr '\n' ' ')" \
  "a --counts 3,6,10,14,20 --runs 100 b --counts 3,6,10,14,20 --runs 100 c --counts 3,6,10,14,20 --runs 100 " \
  "arguments of the sweeps"

# Labels name the sides' folders and the sides in messages, runner.txt and the report; the first
# is compared with each other one. A ring of two with labels stays a ring: its sides: line lets
# the report pair folders that are not a and b.
out=$work/labels
run labels STANDIN_RUNS=2 FAIL_AT=c/2 --schedule ring --rounds 2 --cpus "$cpu" --labels sodium,mono-4.0.2,x \
  "$a" "$b" "$c" "$out"
expect "$status" 1 "exit status"
expect "$(turns 1)" "a1 b1 c1 a2 b2 c2 " "turns of round 1"
expect "$(entries "$out")" "incomplete mono-4.0.2 runner.txt sodium x " "files of the output folder"
expect "$(entries "$out/incomplete")" "mono-4.0.2 sodium x " "sides set aside"
expect_in "$out/runner.txt" "2 round(s), sodium = $a, mono-4.0.2 = $b and X = $c taking turns" "runner.txt"
expect_in "$out/runner.txt" "sides: sodium, mono-4.0.2, x" "runner.txt"
expect_runner_record "$out/runner.txt" "schedule: lockstep
a_first_in_odd_rounds: yes
sides: sodium mono-4.0.2 x"
expect_in "$work/stderr" "round 2 of 2: the sweep of sodium ended with exit status 1, the sweep of mono-4.0.2 ended with exit status 1 and the sweep of X ended with exit status 3" "message"
expect_in "$work/stderr" "the finished rounds 1..1 are kept in $out/sodium, $out/mono-4.0.2 and $out/x" "message"
expect_in "$work/stderr" "round 2 of 2: X, mono-4.0.2 and sodium taking turns in a ring on CPU $cpu ..." "progress"
out=$work/labels-two
run labels-two STANDIN_RUNS=2 --schedule ring --cpus "$cpu" --labels=new,old "$a" "$b" "$out"
expect "$status" 0 "exit status"
expect "$(entries "$out")" "new old report.txt runner.txt " "files of the output folder"
expect_runner_record "$out/runner.txt" "schedule: lockstep
a_first_in_odd_rounds: yes
sides: new old"
expect "$(cat "$work/report-args")" "$out/new $out/old --svg $out/compare-old.svg" "report arguments"
expect_in "$out/report.txt" "new against old (kexbench-report $out/new $out/old --svg $out/compare-old.svg):" "report.txt"
# A quick ring of two labelled sides whose report says a count lost its estimate is not trusted,
# as a quick pair is: exit status 4, the heading and the report kept.
out=$work/labels-two-quick
run labels-two-quick STANDIN_RUNS=1 REPORT_WARNING="new/1: N = 20 kept fewer than 100 runs and has no estimate from this sweep" \
  --quick --schedule ring --cpus "$cpu" --labels new,old "$a" "$b" "$out"
expect "$status" 4 "exit status (--quick, preempted)"
expect_in "$work/stderr" "compare.sh: not trusted: runs of this quick round were preempted" "message (--quick, preempted)"
expect_in "$out/report.txt" "new against old (kexbench-report $out/new $out/old --svg $out/compare-old.svg):" "heading (--quick)"
expect_in "$out/report.txt" "stand-in report $out/old" "report (--quick)"

# A ring of two is the lockstep pair: the same folders, sweeps and runner.txt as compare.sh
# lockstep writes.
run pair STANDIN_RUNS=2 --rounds 2 --cpus "$cpu" "$a" "$b" "$work/lockstep"
expect "$status" 0 "exit status of lockstep"
pair_args=$(awk '{ $2 = ""; print }' "$work/args.log" | sort | tr '\n' ' ')
run ring-of-two STANDIN_RUNS=2 --schedule ring --rounds 2 --cpus "$cpu" "$a" "$b" "$work/ring-of-two"
expect "$status" 0 "exit status"
expect "$(turns 1) / $(turns 2)" "a1 b1 a2 b2  / b1 a1 b2 a2 " "turns"
expect "$(awk '{ $2 = ""; print }' "$work/args.log" | sort | tr '\n' ' ')" "$pair_args" "arguments of the sweeps"
expect "$(grep -v started: "$work/ring-of-two/runner.txt" | sed "s|$work/ring-of-two||")" \
  "$(grep -v started: "$work/lockstep/runner.txt" | sed "s|$work/lockstep||")" "runner.txt"
expect "$(entries "$work/ring-of-two")" "a b report.txt runner.txt " "files of the output folder"
expect_runner_record "$work/ring-of-two/runner.txt" "schedule: lockstep
a_first_in_odd_rounds: yes"
expect "$(cat "$work/report-args")" "$work/ring-of-two/a $work/ring-of-two/b --svg $work/ring-of-two/compare.svg" "report arguments"

# A side that fails, hangs, answers twice or out of turn (kexbench's own checks of the order,
# a byte waiting behind the one read included, are tested with the turn module): the ring stops, with every side's
# outcome and stderr.txt named, the round set aside on every side, the rounds before it kept,
# and nothing left running. Side B sits in the middle of both orders; A and C swap places.
while IFS='|' read -r name vars failed_round outcomes message_side message; do
  out=$work/fails-${name// /-}
  read -ra assignments <<<"$vars"
  run "$name" "${assignments[@]}" --schedule ring --rounds 3 --cpus "$cpu" "$a" "$b" "$c" "$out"
  expect "$status" 1 "exit status"
  r=$failed_round
  expect_in "$work/stderr" "round $r of 3: $outcomes (see $out/incomplete/a/$r/stderr.txt, $out/incomplete/b/$r/stderr.txt and $out/incomplete/c/$r/stderr.txt)" "message"
  expect_in "$work/stderr" "the incomplete round $r was moved to $out/incomplete/a/$r $out/incomplete/b/$r $out/incomplete/c/$r" "message"
  kept=$( ((r == 1)) || seq -s ' ' 1 $((r - 1)))
  expect "$(entries "$out/a")|$(entries "$out/b")|$(entries "$out/c")" "${kept:+$kept }|${kept:+$kept }|${kept:+$kept }" "rounds kept"
  expect_in "$out/incomplete/$message_side/$r/stderr.txt" "$message" "the neighbour's own message"
  [ ! -e "$work/report-args" ] || fail "the report ran after a failed round"
  no_standin_left
  expect "$(entries "$TMPDIR")" "" "temporary files left behind"
done <<CASES
B dies|FAIL_AT=b/1|1|the sweep of A ended with exit status 1, the sweep of B ended with exit status 3 and the sweep of C ended with exit status 1|c|stand-in: fd 3: end of file
C dies running first|FAIL_AT=c/2|2|the sweep of A ended with exit status 1, the sweep of B ended with exit status 1 and the sweep of C ended with exit status 3|b|stand-in: fd 3: end of file
A hangs|HANG_AT=a/1 TURN_TIMEOUT=1|1|the sweep of A was stopped by the runner, the sweep of B ended with exit status 1 and the sweep of C ended with exit status 1|b|did not answer
B answers twice|TWICE_AT=b/1|1|the sweep of A ended with exit status 1, the sweep of B ended with exit status 1 and the sweep of C ended with exit status 1|c|stand-in: fd 3: turn 3 out of order
A grants a turn not due|SKIP_AT=a/2|2|the sweep of A ended with exit status 1, the sweep of B ended with exit status 1 and the sweep of C ended with exit status 1|c|stand-in: fd 3: turn 5 out of order
CASES

# SIGINT stops every side of the round and sets it aside.
case_name="interrupted by SIGINT"
out=$work/signal
: >"$ORDER_LOG"
rm -f "$work/hung"
status=0
HANG_AT=c/2 TURN_TIMEOUT=20 "$runner" --schedule ring --rounds 3 "$a" "$b" "$c" "$out" >"$work/stdout" 2>"$work/stderr" &
pid=$!
wait_until_hung 2
kill -INT "$pid"
wait "$pid" || status=$?
expect "$status" 130 "exit status"
expect_in "$work/stderr" "interrupted by SIGINT in round 2 of 3; the finished rounds 1..1 are kept in $out/a, $out/b and $out/c; the incomplete round 2 was moved to $out/incomplete/a/2 $out/incomplete/b/2 $out/incomplete/c/2" "message"
no_standin_left
expect "$(entries "$TMPDIR")" "" "temporary files left behind"

# Refusals: exit status 2, before any sweep runs.
many=()
for _ in $(seq 27); do many+=("$a"); done
while IFS='|' read -r name vars message args; do
  read -ra assignments <<<"$vars"
  read -ra argv <<<"$args"
  run "refuses $name" "${assignments[@]}" "${argv[@]}"
  expect "$status" 2 "exit status"
  expect_in "$work/stderr" "$message" "message"
  expect "$(turns 1)" "" "sweeps run"
done <<CASES
an executable without --ring|NO_RING=c|$c refuses --ring 3 (exit status 2), so it cannot run in a ring: stand-in: unexpected arguments: --ring 3 --help|--schedule ring $a $b $c $work/o
three executables without ring||got 4 argument(s) (more executables: --schedule ring)|$a $b $c $work/o
one executable|STANDIN_RUNS=1|--schedule needs two executables|--schedule ring $a $work/o
two CPUs|STANDIN_RUNS=1|the ring schedule needs 1 CPU(s)|--schedule ring --cpus $cpu,$cpu $a $b $c $work/o
27 executables|STANDIN_RUNS=1|a ring takes at most 26 executables, got 27|--schedule ring ${many[*]} $work/o
labels for a pair|STANDIN_RUNS=1|--labels names the sides of a ring (--schedule ring)|--labels x,y $a $b $work/o
too few labels|STANDIN_RUNS=1|--labels names 2 side(s) for 3 executables: 'x,y'|--schedule ring --labels x,y $a $b $c $work/o
an empty label|STANDIN_RUNS=1|--labels names 4 side(s) for 3 executables: 'x,y,z,'|--schedule ring --labels x,y,z, $a $b $c $work/o
a label twice|STANDIN_RUNS=1|--labels names 'x' twice|--schedule ring --labels x,y,x $a $b $c $work/o
a label that is no folder|STANDIN_RUNS=1|--labels: '../x' cannot name a side's folder|--schedule ring --labels a,../x,c $a $b $c $work/o
the folder of incomplete rounds|STANDIN_RUNS=1|--labels: 'incomplete' cannot name a side's folder|--schedule ring --labels a,incomplete,c $a $b $c $work/o
CASES
[ ! -e "$work/o" ] || fail "a refused run created its output folder"

# Three real sweeps in a ring, a few runs each: they end cleanly, took turns, and the real
# ranked report pairs every side with the cheapest, two of them never the runner's a and b.
if [ -n "${KEXBENCH:-}" ] && [ -n "${REAL_REPORT:-}" ]; then
  case_name="a ring of real sweeps"
  out=$work/real
  status=0
  KEXBENCH_REPORT=$REAL_REPORT "$runner" --schedule ring --rounds 2 --cpus "$cpu" --counts 3,4,5 --runs 20 \
    "$KEXBENCH" "$KEXBENCH" "$KEXBENCH" "$out" >"$work/stdout" 2>"$work/stderr" || status=$?
  expect "$status" 0 "exit status ($(cat "$work/stderr"))"
  for side in a b c; do
    for round in 1 2; do
      expect_in "$out/$side/$round/context.txt" "take_turns: yes" "context.txt"
      expect_in "$out/$side/$round/context.txt" "finished: " "context.txt"
      expect "$(tr ',' '\n' <"$out/$side/$round/4.txt" | grep -c .)" 20 "runs in $out/$side/$round/4.txt"
    done
  done
  # The ranking judges B and C against the cheapest by their pairs of runs.
  expect "$(grep -cE '^ +[23] +[abc] .* pairs ' "$out/report.txt")" 2 "ranked, paired run by run"
else
  echo "SKIP [a ring of real sweeps]: KEXBENCH and REAL_REPORT are not set (ctest sets them)"
fi

# Every runner.txt this test made, the failed and interrupted rings' too, parses cleanly.
case_name="every runner.txt"
if [ -n "${RUNNER_FORMAT_CHECK:-}" ]; then
  while IFS= read -r file; do
    "$RUNNER_FORMAT_CHECK" "$file" >/dev/null || fail "$file does not parse cleanly: $("$RUNNER_FORMAT_CHECK" "$file")"
  done < <(find "$work" -name runner.txt)
fi

finish "all ring checks passed"
