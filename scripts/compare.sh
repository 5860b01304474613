#!/usr/bin/env bash
# Runs full sweeps of two kexbench executables and compares them with kexbench-report, or
# repeated sweeps of one executable for a single-side report.
#
#   compare.sh [--rounds K] [--schedule lockstep|duet|alternating] [--cpus LIST]
#              [--counts LIST] [--runs R] EXE_A EXE_B OUT
#   compare.sh --quick [--cpus CPU] EXE_A EXE_B OUT
#   compare.sh [--rounds K] [--cpus CPU] [--counts LIST] [--runs R] EXE OUT
#
# Two executables: K rounds, each one sweep of A into OUT/a/R and one of B into OUT/b/R, then the
# report of OUT/a against OUT/b on standard output (also in OUT/report.txt) and its chart in
# OUT/compare.svg. One executable: K sweeps into OUT/1 .. OUT/K, its report and OUT/chart.svg.
# Each sweep runs in its own folder, which receives its N.txt files, its standard output
# (summary.txt) and its standard error (stderr.txt); OUT/runner.txt says how they were run.
# --counts and --runs go to every sweep (kexbench's shorter sweep), the same for both sides.
# --quick is one lockstep round of the shorter sweep measured to answer in seconds.
#
# The default schedule, lockstep, runs A and B on one CPU taking turns run by run (kexbench
# --take-turns): the host's slow and fast states last seconds, so two runs microseconds apart on
# the same CPU see the same state, and the report judges the change from those pairs of runs.
# Environment: KEXBENCH_REPORT names the kexbench-report to use (default: this repository's
# build/report/kexbench-report, or for an installed copy of this script the installed one).
set -euo pipefail

program=compare.sh
scripts=$(cd "$(dirname "$0")" && pwd)

# Started in the background by a script, this shell inherits SIGINT ignored, and bash cannot trap
# a signal that was ignored when it started: start again with SIGINT back to its default, so that
# an interrupt still stops the sweeps.
if (($(awk '/^SigIgn:/ { print "0x" $2 }' /proc/$$/status) & 0x2)) && [ -z "${KEXBENCH_COMPARE_RESTARTED:-}" ]; then
  KEXBENCH_COMPARE_RESTARTED=1 exec env --default-signal=INT "$BASH" "$0" "$@"
fi
unset KEXBENCH_COMPARE_RESTARTED

# shellcheck source=lib/cpus.sh
source "$scripts/lib/cpus.sh"
# shellcheck source=lib/programs.sh
source "$scripts/lib/programs.sh"

default_schedule=lockstep
# One lockstep round judges the change from 18000 pairs of runs; the other schedules judge it
# from the spread between rounds, which needs several (measured in docs/studies/lockstep.md).
default_rounds_lockstep=1
default_rounds=3
max_rounds=9999
# --quick: the shorter sweep that met the quick round's goals in the least wall time (a verdict on
# a 1 % change, A/A within 0.5 %, about 5 s for both sides; docs/studies/quick.md).
quick_counts=3,6,10,14,20
quick_runs=100
# How long the partner of a failed lockstep sweep may take to stop on its own (it sees the end of
# its pipe at once) before the runner stops it.
partner_grace_seconds=5

usage() {
  cat >&2 <<EOF
Usage: $program [--rounds K] [--schedule lockstep|duet|alternating] [--cpus LIST]
                  [--counts LIST] [--runs R] EXE_A EXE_B OUT
       $program --quick [--cpus CPU] EXE_A EXE_B OUT
       $program [--rounds K] [--cpus CPU] [--counts LIST] [--runs R] EXE OUT

Runs K rounds of full kexbench sweeps of EXE_A and EXE_B into OUT/a/1..K and OUT/b/1..K, then
prints kexbench-report OUT/a OUT/b and writes OUT/compare.svg.
With one executable, fills OUT/1..K and prints its report (chart in OUT/chart.svg).

  --rounds K       number of rounds, 1 to $max_rounds (default $default_rounds_lockstep for lockstep, $default_rounds otherwise)
  --schedule S     lockstep: A and B on one pinned CPU, taking turns run by run through two
                   pipes (kexbench --take-turns), A's first run first in odd rounds and B's in
                   even rounds (default);
                   duet: A and B at the same time, each pinned to its own CPU;
                   alternating: A and B one after the other on one pinned CPU, in the order
                   AB, BA, AB, ... so that neither side always runs first
  --cpus LIST      the CPUs to pin to, comma-separated: two for duet, one otherwise
                   (default: the last CPUs this process may use)
  --counts LIST    only these party counts in every sweep (kexbench --counts, such as 3,10,20)
  --runs R         R runs of each count in every sweep (kexbench --runs, 1 to 1000)
                   (default: the full sweep, 3 to 20, 1000 runs each); each executable is
                   asked first whether it takes them, and a refusal stops the runner
  --quick          one lockstep round of the sweeps with --counts $quick_counts --runs $quick_runs:
                   the same verdicts and formats in seconds (a 1 % change found, A/A within
                   0.5 %), not with --rounds, --schedule, --counts or --runs

Exit status 4 with --quick: the round ran and was reported, but other processes took its CPU until
a count had no estimate left, so its verdict is not trusted.
OUT must not exist yet or be an empty folder: results are never overwritten. A round that fails
or is interrupted is moved to OUT/incomplete/a/R and OUT/incomplete/b/R, so that OUT/a and OUT/b
hold complete rounds only.
EXE_A may equal EXE_B: that shows how far two sets of the same build differ on this machine.
Environment: KEXBENCH_REPORT, the kexbench-report to run (default: $(kexbench_program kexbench-report)).
EOF
}

refuse() {
  echo "$program: $1" >&2
  echo >&2
  usage
  exit 2
}

fail() {
  echo "$program: $1" >&2
  exit 1
}

# An absolute path to an executable given as a path or a command name, or nothing.
resolve_executable() {
  local given=$1 path
  if [[ $given == */* ]]; then
    path=$given
  else
    path=$(command -v -- "$given" || true)
    [ -n "$path" ] || return 0
  fi
  [ -f "$path" ] && [ -x "$path" ] || return 0
  echo "$(cd "$(dirname "$path")" && pwd)/$(basename "$path")"
}

rounds=
schedule=
cpu_list=
quick=0
# The options every sweep is given, kexbench's own: it checks their values.
sweep_options=()
positional=()
while (($#)); do
  case $1 in
  --rounds | --schedule | --cpus | --counts | --runs)
    (($# >= 2)) || refuse "$1 needs a value"
    case $1 in
    --rounds) rounds=$2 ;;
    --schedule) schedule=$2 ;;
    --cpus) cpu_list=$2 ;;
    *) sweep_options+=("$1" "$2") ;;
    esac
    shift 2
    ;;
  --rounds=*) rounds=${1#*=} && shift ;;
  --schedule=*) schedule=${1#*=} && shift ;;
  --cpus=*) cpu_list=${1#*=} && shift ;;
  --counts=* | --runs=*) sweep_options+=("${1%%=*}" "${1#*=}") && shift ;;
  --quick) quick=1 && shift ;;
  -h | --help) usage && exit 0 ;;
  --) shift && positional+=("$@") && break ;;
  -*) refuse "unknown option '$1'" ;;
  *) positional+=("$1") && shift ;;
  esac
done

if ((quick)); then
  [ -z "$rounds" ] && [ -z "$schedule" ] && ((${#sweep_options[@]} == 0)) ||
    refuse "--quick is one lockstep round of a set size: not with --rounds, --schedule, --counts or --runs"
  ((${#positional[@]} == 3)) || refuse "--quick compares two executables: expected EXE_A EXE_B OUT"
  sweep_options=(--counts "$quick_counts" --runs "$quick_runs")
fi

case ${#positional[@]} in
2)
  [ -z "$schedule" ] || refuse "--schedule needs two executables"
  schedule=single
  given_exes=("${positional[0]}")
  out=${positional[1]}
  ;;
3)
  schedule=${schedule:-$default_schedule}
  [[ $schedule == lockstep || $schedule == duet || $schedule == alternating ]] ||
    refuse "unknown schedule '$schedule' (lockstep, duet or alternating)"
  given_exes=("${positional[0]}" "${positional[1]}")
  out=${positional[2]}
  ;;
*) refuse "expected EXE_A EXE_B OUT or EXE OUT, got ${#positional[@]} argument(s)" ;;
esac

if [ -z "$rounds" ]; then
  rounds=$default_rounds
  [ "$schedule" != lockstep ] || rounds=$default_rounds_lockstep
else
  [[ $rounds =~ ^[0-9]+$ ]] && [[ $rounds =~ [1-9] ]] ||
    refuse "--rounds must be a positive integer, not '$rounds'"
  digits=${rounds#"${rounds%%[1-9]*}"}
  ((${#digits} <= ${#max_rounds})) && ((10#$digits <= max_rounds)) ||
    refuse "--rounds must be at most $max_rounds, not '$rounds'"
  rounds=$((10#$digits))
fi

exes=()
for given in "${given_exes[@]}"; do
  exe=$(resolve_executable "$given")
  [ -n "$exe" ] || refuse "$given: not an executable file"
  exes+=("$exe")
done

# kexbench refuses a bad value, or an option it does not know, before --help: asked so, each
# executable says before any round starts whether it takes the sweep's options.
if ((${#sweep_options[@]})); then
  for exe in "${exes[@]}"; do
    status=0
    answer=$("$exe" "${sweep_options[@]}" --help 2>&1 >/dev/null) || status=$?
    ((status == 0)) || refuse "$exe refuses ${sweep_options[*]} (exit status $status)${answer:+: $answer}"
  done
fi

if [ -e "$out" ] && { [ ! -d "$out" ] || [ -n "$(ls -A "$out")" ]; }; then
  refuse "$out already exists and is not an empty folder; results are never overwritten"
fi

mapfile -t allowed < <(allowed_cpus)
needed=1
[ "$schedule" != duet ] || needed=2
if [ -n "$cpu_list" ]; then
  IFS=, read -ra cpus <<<"$cpu_list"
  ((${#cpus[@]} == needed)) || refuse "--cpus: the $schedule schedule needs $needed CPU(s), got '$cpu_list'"
  for i in "${!cpus[@]}"; do
    cpu_allowed "${cpus[i]}" ||
      refuse "--cpus: CPU '${cpus[i]}' is not one this process may use (${allowed[*]})"
    cpus[i]=$((10#${cpus[i]}))
  done
  ((needed == 1)) || [ "${cpus[0]}" != "${cpus[1]}" ] || refuse "--cpus: duet needs two different CPUs"
else
  ((${#allowed[@]} >= needed)) ||
    refuse "the $schedule schedule needs $needed CPUs, this process may use only ${allowed[*]}"
  cpus=("${allowed[@]: -$needed}")
fi

report=${KEXBENCH_REPORT:-$(kexbench_program kexbench-report)}
if [ ! -x "$report" ]; then
  if kexbench_installed; then
    fail "kexbench-report not found at $report; name one with KEXBENCH_REPORT=/path/to/kexbench-report"
  fi
  repo=$(dirname "$scripts")
  fail "kexbench-report not found at $report; build it with
  cmake -S $repo -B $repo/build && cmake --build $repo/build --target kexbench-report
or name one with KEXBENCH_REPORT=/path/to/kexbench-report"
fi

mkdir -p "$out" || fail "$out: cannot create the output folder"
out=$(cd "$out" && pwd)

# The pipes of lockstep rounds are named pipes here, outside OUT; nothing but the two sweeps of a
# round ever opens them.
turns_dir=
trap '[ -z "$turns_dir" ] || rm -rf "$turns_dir"' EXIT
if [ "$schedule" = lockstep ]; then
  turns_dir=$(mktemp -d "${TMPDIR:-/tmp}/kexbench-turns.XXXXXX") || fail "cannot create a temporary folder for the pipes"
fi

# Sweeps still running, and the round in progress. Background jobs of a script ignore SIGINT, so
# an interrupted runner stops them itself rather than leaving them to load the machine.
running=()
round=
stop_running() {
  ((${#running[@]})) || return 0
  kill "${running[@]}" 2>/dev/null || true
  wait "${running[@]}" 2>/dev/null || true
  running=()
}

# Moves the folders of the round in progress out of the sets, so that a later report of OUT/a
# against OUT/b reads complete rounds only (a lockstep pair is matched by round); prints what the
# user needs to know about them.
set_aside_round() {
  local side moved=()
  [ -n "$round" ] || return 0
  if [ "$schedule" = single ]; then
    [ ! -e "$out/$round" ] ||
      echo "the incomplete sweep $round is in $out/$round: remove it before reporting $out"
    return 0
  fi
  for side in a b; do
    [ -e "$out/$side/$round" ] || continue
    if mkdir -p "$out/incomplete/$side" && mv "$out/$side/$round" "$out/incomplete/$side/"; then
      moved+=("$out/incomplete/$side/$round")
    else
      echo "the incomplete round $round is in $out/$side/$round: remove it before reporting"
    fi
  done
  ((${#moved[@]} == 0)) || echo "the incomplete round $round was moved to ${moved[*]}"
}

# The folder that holds the sweep of SIDE (a or b; nothing for a single sweep) of the round in
# progress, wherever set_aside_round put it.
sweep_folder() {
  if [ "$schedule" = single ]; then
    echo "$out/$round"
  elif [ -e "$out/incomplete/$1/$round" ]; then
    echo "$out/incomplete/$1/$round"
  else
    echo "$out/$1/$round"
  fi
}

# What is left of the rounds before the one in progress.
kept_rounds() {
  local done=$((${round:-$((rounds + 1))} - 1))
  if ((done == 0)); then
    echo "no round had finished"
  elif [ "$schedule" = single ]; then
    echo "the finished sweeps 1..$done are kept in $out"
  else
    echo "the finished rounds 1..$done are kept in $out/a and $out/b"
  fi
}

on_signal() {
  local name=$1 status=$2 aside
  stop_running
  aside=$(set_aside_round)
  if [ -n "$round" ]; then
    echo "$program: interrupted by SIG$name in round $round of $rounds; $(kept_rounds)${aside:+; $aside}" >&2
  else
    echo "$program: interrupted by SIG$name; the sweeps are kept in $out" >&2
  fi
  exit "$status"
}
trap 'on_signal INT 130' INT
trap 'on_signal TERM 143' TERM

# Starts one sweep in the background, pinned, in its own fresh folder; sets sweep_pid.
start_sweep() {
  local exe=$1 cpu=$2 folder=$3
  mkdir "$folder" || fail "$folder: cannot create the sweep folder"
  (cd "$folder" && exec taskset -c "$cpu" "$exe" "${sweep_options[@]}" >summary.txt 2>stderr.txt) &
  sweep_pid=$!
  running+=("$sweep_pid")
}

# Starts one side (a or b) of a lockstep round: A reads its turns from the pipe B_TO_A and gives
# them through A_TO_B, B the other way round, both as descriptors 3 (in) and 4 (out). Opening a named pipe blocks until its
# other end is opened, so both sides open the B-to-A pipe first: the opens meet in the same
# order and never wait on each other crosswise. The side that runs second writes the byte of
# turn 1 (the turns are numbered, one byte each: kexbench --help) into its own outgoing pipe before
# it starts, which gives the first turn to its partner without
# the runner ever holding an end (a runner holding one would hide a dead partner's end of file).
start_lockstep_side() {
  local exe=$1 cpu=$2 folder=$3 side=$4 gives_first_turn=$5 b_to_a=$6 a_to_b=$7
  mkdir "$folder" || fail "$folder: cannot create the sweep folder"
  if [ "$side" = a ]; then
    (cd "$folder" && exec 3<"$b_to_a" 4>"$a_to_b" && { ((!gives_first_turn)) || printf '\001' >&4; } &&
      exec taskset -c "$cpu" "$exe" --take-turns 3,4 "${sweep_options[@]}" >summary.txt 2>stderr.txt) &
  else
    (cd "$folder" && exec 4>"$b_to_a" 3<"$a_to_b" && { ((!gives_first_turn)) || printf '\001' >&4; } &&
      exec taskset -c "$cpu" "$exe" --take-turns 3,4 "${sweep_options[@]}" >summary.txt 2>stderr.txt) &
  fi
  sweep_pid=$!
  running+=("$sweep_pid")
}

# Stops the runner after a failed round: stops what still runs, sets the round aside and says
# where everything is. Arguments: SIDE OUTCOME pairs, SIDE being a, b, or nothing for a single
# sweep, OUTCOME what happened to it ("failed with exit status 3").
round_failed() {
  local aside what=() see=() side
  stop_running
  aside=$(set_aside_round)
  while (($#)); do
    side=$1
    what+=("the sweep${side:+ of ${side^^}} $2")
    see+=("$(sweep_folder "$side")/stderr.txt")
    shift 2
  done
  if ((${#what[@]} == 2)); then
    what=("${what[0]} and ${what[1]}") see=("${see[0]} and ${see[1]}")
  fi
  local hint=
  if [ "$schedule" = lockstep ] && [[ " ${what[0]} " == *" exit status 2 "* ]]; then
    hint="; exit status 2 is kexbench refusing its arguments: an executable without --take-turns cannot run in lockstep (use --schedule duet or alternating)"
  fi
  fail "round $round of $rounds: ${what[0]} (see ${see[0]}); $(kept_rounds)${aside:+; $aside}$hint"
}

# Runs one sweep (of SIDE a, b or nothing) to its end; stops the runner if it fails.
run_sweep() {
  local side=$1 exe=$2 cpu=$3 folder=$4 status=0
  start_sweep "$exe" "$cpu" "$folder"
  wait "$sweep_pid" || status=$?
  running=()
  ((status == 0)) || round_failed "$side" "failed with exit status $status"
}

# Waits until PID has ended or SECONDS have passed.
wait_for_end() {
  local pid=$1 tenths=$(($2 * 10))
  while ((tenths-- > 0)) && kill -0 "$pid" 2>/dev/null; do sleep 0.1; done
}

# Waits for the two sweeps of a round started as PID_A and PID_B. The first failure stops the
# other sweep, which could not be compared: at once in a duet; in lockstep after GRACE seconds
# at most, since the partner stops by itself when its pipe ends and its message says why.
wait_pair() {
  local -A pid_of=([a]=$1 [b]=$2) outcome=()
  local grace=$3 status=0 finished side other
  wait -n -p finished "${pid_of[a]}" "${pid_of[b]}" || status=$?
  side=a other=b
  [ "$finished" = "${pid_of[a]}" ] || side=b other=a
  outcome[$side]="ended with exit status $status"
  if ((status == 0)); then
    wait "${pid_of[$other]}" || status=$?
    running=()
    ((status == 0)) && return 0
    outcome[$other]="ended with exit status $status"
  else
    wait_for_end "${pid_of[$other]}" "$grace"
    if kill -0 "${pid_of[$other]}" 2>/dev/null; then
      outcome[$other]="was stopped by the runner"
      kill "${pid_of[$other]}" 2>/dev/null || true
      wait "${pid_of[$other]}" 2>/dev/null || true
    else
      status=0
      wait "${pid_of[$other]}" || status=$?
      outcome[$other]="ended with exit status $status"
    fi
  fi
  running=()
  round_failed a "${outcome[a]}" b "${outcome[b]}"
}

started=$SECONDS
case $schedule in
single) plan="$rounds sweep(s) of ${exes[0]} on CPU ${cpus[0]}" ;;
lockstep) plan="$rounds round(s), A = ${exes[0]} and B = ${exes[1]} taking turns run by run on CPU ${cpus[0]}" ;;
duet) plan="$rounds round(s), A = ${exes[0]} on CPU ${cpus[0]} and B = ${exes[1]} on CPU ${cpus[1]} at the same time" ;;
alternating) plan="$rounds round(s), A = ${exes[0]} and B = ${exes[1]} one after the other on CPU ${cpus[0]}" ;;
esac
((${#sweep_options[@]} == 0)) || plan+=", each sweep with ${sweep_options[*]}"
echo "$program: $plan, into $out" >&2
# How the sweeps were made, for whoever reads them later (kexbench-report reads the schedule).
runner_lines=("$plan" "schedule: $schedule")
[ "$schedule" != lockstep ] || runner_lines+=("first: A in odd rounds, B in even rounds")
runner_lines+=("started: $(date -u '+%Y-%m-%d %H:%M:%S UTC')")
printf '%s\n' "${runner_lines[@]}" >"$out/runner.txt" || fail "$out/runner.txt: cannot write"
[ "$schedule" = single ] || mkdir "$out/a" "$out/b"

for round in $(seq "$rounds"); do
  case $schedule in
  single)
    echo "round $round of $rounds (CPU ${cpus[0]}) ..." >&2
    run_sweep "" "${exes[0]}" "${cpus[0]}" "$out/$round"
    ;;
  lockstep)
    first=A b_gives=1
    ((round % 2)) || first=B b_gives=0
    echo "round $round of $rounds: A and B taking turns on CPU ${cpus[0]}, $first first ..." >&2
    b_to_a=$turns_dir/$round.b-to-a a_to_b=$turns_dir/$round.a-to-b
    mkfifo -m 600 "$b_to_a" "$a_to_b" || fail "$turns_dir: cannot create the pipes of round $round"
    start_lockstep_side "${exes[0]}" "${cpus[0]}" "$out/a/$round" a $((1 - b_gives)) "$b_to_a" "$a_to_b"
    pid_a=$sweep_pid
    start_lockstep_side "${exes[1]}" "${cpus[0]}" "$out/b/$round" b $b_gives "$b_to_a" "$a_to_b"
    wait_pair "$pid_a" "$sweep_pid" "$partner_grace_seconds"
    rm -f "$b_to_a" "$a_to_b"
    ;;
  duet)
    echo "round $round of $rounds: A (CPU ${cpus[0]}) and B (CPU ${cpus[1]}) at once ..." >&2
    start_sweep "${exes[0]}" "${cpus[0]}" "$out/a/$round"
    pid_a=$sweep_pid
    start_sweep "${exes[1]}" "${cpus[1]}" "$out/b/$round"
    wait_pair "$pid_a" "$sweep_pid" 0
    ;;
  alternating)
    order=(a b)
    ((round % 2)) || order=(b a)
    for side in "${order[@]}"; do
      name=${side^^}
      exe=${exes[0]}
      [ "$side" = a ] || exe=${exes[1]}
      echo "round $round of $rounds: $name (CPU ${cpus[0]}) ..." >&2
      run_sweep "$side" "$exe" "${cpus[0]}" "$out/$side/$round"
    done
    ;;
  esac
done
round=
echo "$program: sweeps done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s" >&2

if [ "$schedule" = single ]; then
  report_args=("$out" --svg "$out/chart.svg")
else
  report_args=("$out/a" "$out/b" --svg "$out/compare.svg")
fi
status=0
if ((quick)); then
  # The report's warnings, read again below: a quick round that lost a count to preemption.
  "$report" "${report_args[@]}" 2>"$out/report-warnings.txt" | tee "$out/report.txt" || status=$?
  cat "$out/report-warnings.txt" >&2
else
  "$report" "${report_args[@]}" | tee "$out/report.txt" || status=$?
fi
((status == 0)) || fail "kexbench-report ${report_args[*]} failed with exit status $status; the sweeps are kept in $out"
# A quick round has few runs of each count: one that other processes took the CPU from so often
# that a count has no estimate left judges the change from the counts that fitted between them.
if ((quick)) && grep -q "no estimate from this sweep" "$out/report-warnings.txt"; then
  echo "$program: not trusted: runs of this quick round were preempted until a count had no estimate (see the warnings above); run it again with CPU ${cpus[0]} to itself" >&2
  exit 4
fi
