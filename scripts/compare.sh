#!/usr/bin/env bash
# Runs full sweeps of two kexbench executables and compares them with kexbench-report, or
# repeated sweeps of one executable for a single-side report.
#
#   compare.sh [--rounds K] [--schedule lockstep|duet|alternating] [--cpus LIST]
#              [--counts LIST] [--runs R] EXE_A EXE_B OUT
#   compare.sh --schedule ring [--rounds K] [--cpus CPU] [--counts LIST] [--runs R]
#              [--labels L1,L2,...] EXE_A EXE_B EXE_C ... OUT
#   compare.sh --quick [--schedule ring [--labels L1,..]] [--cpus CPU] EXE_A EXE_B [EXE_C ...] OUT
#   compare.sh [--rounds K] [--cpus CPU] [--counts LIST] [--runs R] EXE OUT
#
# Two executables: K rounds, each one sweep of A into OUT/a/R and one of B into OUT/b/R, then the
# report of OUT/a against OUT/b on standard output (also in OUT/report.txt) and its chart in
# OUT/compare.svg. One executable: K sweeps into OUT/1 .. OUT/K, its report and OUT/chart.svg.
# A ring of k executables is lockstep for k sides: OUT/a, OUT/b, OUT/c, ..., and the report of
# A against each of the others (two executables in a ring are exactly a lockstep pair).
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
# A ring's sides are named a, b, c, ...: one letter each.
side_letters=(a b c d e f g h i j k l m n o p q r s t u v w x y z)
max_sides=${#side_letters[@]}

usage() {
  cat >&2 <<EOF
Usage: $program [--rounds K] [--schedule lockstep|duet|alternating] [--cpus LIST]
                  [--counts LIST] [--runs R] EXE_A EXE_B OUT
       $program --schedule ring [--rounds K] [--cpus CPU] [--counts LIST] [--runs R]
                  [--labels L1,L2,...] EXE_A EXE_B EXE_C ... OUT
       $program --quick [--cpus CPU] EXE_A EXE_B OUT
       $program [--rounds K] [--cpus CPU] [--counts LIST] [--runs R] EXE OUT

Runs K rounds of full kexbench sweeps of EXE_A and EXE_B into OUT/a/1..K and OUT/b/1..K, then
prints kexbench-report OUT/a OUT/b and writes OUT/compare.svg.
With one executable, fills OUT/1..K and prints its report (chart in OUT/chart.svg).

  --rounds K       number of rounds, 1 to $max_rounds (default $default_rounds_lockstep for lockstep and ring, $default_rounds otherwise)
  --schedule S     lockstep: A and B on one pinned CPU, taking turns run by run through two
                   pipes (kexbench --take-turns), A's first run first in odd rounds and B's in
                   even rounds (default);
                   duet: A and B at the same time, each pinned to its own CPU;
                   alternating: A and B one after the other on one pinned CPU, in the order
                   AB, BA, AB, ... so that neither side always runs first;
                   ring: lockstep for two to $max_sides executables, into OUT/a, OUT/b, OUT/c, ...,
                   their runs going round in the order A, B, C, ... in odd rounds and
                   ..., C, B, A in even rounds (kexbench --take-turns --ring), then the
                   report of A against each of the others; with two, exactly lockstep
  --cpus LIST      the CPUs to pin to, comma-separated: two for duet, one otherwise
                   (default: the last CPUs this process may use)
  --labels LIST    for a ring: the sides' folder names in OUT instead of a, b, c, ..., one per
                   executable, comma-separated, each of lower-case letters, digits, '.', '_'
                   and '-' (starting with a letter or digit), all different
  --counts LIST    only these party counts in every sweep (kexbench --counts, such as 3,10,20)
  --runs R         R runs of each count in every sweep (kexbench --runs, 1 to 1000)
                   (default: the full sweep, 3 to 20, 1000 runs each); each executable is
                   asked first whether it takes them, and a refusal stops the runner
  --quick          one lockstep round of the sweeps with --counts $quick_counts --runs $quick_runs:
                   the same verdicts and formats in seconds (a 1 % change found, A/A within
                   0.5 %); with --schedule ring, one such ring of every executable; not with
                   --rounds, another --schedule, --counts or --runs

Exit status 4 with --quick: the round ran and was reported, but other processes took its CPU until
a count had no estimate left, so its verdict is not trusted.
OUT must not exist yet or be an empty folder: results are never overwritten. A round that fails
or is interrupted is moved to OUT/incomplete/a/R and OUT/incomplete/b/R (and so on for a ring),
so that OUT/a and OUT/b hold complete rounds only.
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
label_list=
# The options every sweep is given, kexbench's own: it checks their values.
sweep_options=()
positional=()
while (($#)); do
  case $1 in
  --rounds | --schedule | --cpus | --labels | --counts | --runs)
    (($# >= 2)) || refuse "$1 needs a value"
    case $1 in
    --rounds) rounds=$2 ;;
    --labels) label_list=$2 ;;
    --schedule) schedule=$2 ;;
    --cpus) cpu_list=$2 ;;
    *) sweep_options+=("$1" "$2") ;;
    esac
    shift 2
    ;;
  --rounds=*) rounds=${1#*=} && shift ;;
  --schedule=*) schedule=${1#*=} && shift ;;
  --cpus=*) cpu_list=${1#*=} && shift ;;
  --labels=*) label_list=${1#*=} && shift ;;
  --counts=* | --runs=*) sweep_options+=("${1%%=*}" "${1#*=}") && shift ;;
  --quick) quick=1 && shift ;;
  -h | --help) usage && exit 0 ;;
  --) shift && positional+=("$@") && break ;;
  -*) refuse "unknown option '$1'" ;;
  *) positional+=("$1") && shift ;;
  esac
done

if ((quick)); then
  [ -z "$rounds" ] && { [ -z "$schedule" ] || [ "$schedule" = ring ]; } &&
    ((${#sweep_options[@]} == 0)) ||
    refuse "--quick is one lockstep round (or ring) of a set size: not with --rounds, another --schedule, --counts or --runs"
  ((${#positional[@]} >= 3)) || refuse "--quick compares executables: expected EXE_A EXE_B OUT"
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
  [[ $schedule == lockstep || $schedule == duet || $schedule == alternating || $schedule == ring ]] ||
    refuse "unknown schedule '$schedule' (lockstep, duet, alternating or ring)"
  given_exes=("${positional[0]}" "${positional[1]}")
  out=${positional[2]}
  ;;
*)
  if [ "$schedule" = ring ] && ((${#positional[@]} >= 3)); then
    given_exes=("${positional[@]:0:${#positional[@]}-1}")
    out=${positional[-1]}
  else
    refuse "expected EXE_A EXE_B OUT or EXE OUT, got ${#positional[@]} argument(s) (more executables: --schedule ring)"
  fi
  ;;
esac
# The sides' labels: their folders in OUT. A ring of two is the lockstep pair, folders and
# runner.txt alike.
sides=(a b)
if [ "$schedule" = ring ]; then
  ((${#given_exes[@]} <= max_sides)) || refuse "a ring takes at most $max_sides executables, got ${#given_exes[@]}"
  sides=("${side_letters[@]:0:${#given_exes[@]}}")
  if [ -n "$label_list" ]; then
    IFS=, read -ra sides <<<"$label_list,"
    ((${#sides[@]} == ${#given_exes[@]})) ||
      refuse "--labels names ${#sides[@]} side(s) for ${#given_exes[@]} executables: '$label_list'"
    declare -A seen=()
    for label in "${sides[@]}"; do
      [[ $label =~ ^[a-z0-9][a-z0-9._-]*$ ]] && [ "$label" != incomplete ] ||
        refuse "--labels: '$label' cannot name a side's folder (lower-case letters, digits, '.', '_' and '-'; not 'incomplete')"
      [ -z "${seen[$label]:-}" ] || refuse "--labels names '$label' twice"
      seen[$label]=1
    done
  elif ((${#given_exes[@]} == 2)); then
    schedule=lockstep
  fi
elif [ -n "$label_list" ]; then
  refuse "--labels names the sides of a ring (--schedule ring)"
fi
[ "$schedule" != single ] || sides=()

if [ -z "$rounds" ]; then
  rounds=$default_rounds
  [[ $schedule != lockstep && $schedule != ring ]] || rounds=$default_rounds_lockstep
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
# A ring's sweeps take turns with --ring; asked with two descriptors that --take-turns accepts,
# an executable without it says so before any round starts.
if [ "$schedule" = ring ] && ((${#sides[@]} > 2)); then
  for exe in "${exes[@]}"; do
    status=0
    answer=$("$exe" --take-turns 3,4 --ring "${#sides[@]}" --help 2>&1 >/dev/null 3</dev/null 4>/dev/null) || status=$?
    ((status == 0)) || refuse "$exe refuses --ring ${#sides[@]} (exit status $status), so it cannot run in a ring${answer:+: $answer}"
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
if [ "$schedule" = lockstep ] || [ "$schedule" = ring ]; then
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
  for side in "${sides[@]}"; do
    [ -e "$out/$side/$round" ] || continue
    if mkdir -p "$out/incomplete/$side" && mv "$out/$side/$round" "$out/incomplete/$side/"; then
      moved+=("$out/incomplete/$side/$round")
    else
      echo "the incomplete round $round is in $out/$side/$round: remove it before reporting"
    fi
  done
  ((${#moved[@]} == 0)) || echo "the incomplete round $round was moved to ${moved[*]}"
}

# How messages name a side: A, B, C for the letters, a label as it is.
side_name() {
  if [[ $1 == [a-z] ]]; then echo "${1^^}"; else echo "$1"; fi
}

# Words joined as in a sentence: "x", "x and y", "x, y and z".
joined() {
  (($#)) || return 0
  local text=$1
  shift
  while (($# > 1)); do
    text+=", $1"
    shift
  done
  (($# == 0)) || text+=" and $1"
  echo "$text"
}

# The folder that holds the sweep of SIDE (a, b, ...; nothing for a single sweep) of the round in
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
    echo "the finished rounds 1..$done are kept in $(joined "${sides[@]/#/$out/}")"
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

# Starts one side of a lockstep round or a ring: it reads its turns from the pipe IN_PIPE (its
# predecessor's) and gives them through OUT_PIPE (its successor's), as descriptors 3 (in) and 4
# (out). Opening a named pipe blocks until its other end is opened, so every side opens the
# round's pipes in one order (the first side's pipe, then the second's, ...: IN_FIRST is 1 for
# all but the last side, which opens the first side's pipe first): the opens meet pairwise down
# the ring and never wait on each other in a circle. The last side (PRIMES 1) writes the byte
# of turn 1 (the turns are numbered, one byte each: kexbench --help) into its outgoing pipe
# before it starts, which gives the first turn to the first side without the runner ever
# holding an end (a runner holding one would hide a dead partner's end of file).
start_ring_side() {
  local exe=$1 cpu=$2 folder=$3 in_pipe=$4 out_pipe=$5 in_first=$6 primes=$7 ring=()
  ((${#sides[@]} == 2)) || ring=(--ring "${#sides[@]}")
  mkdir "$folder" || fail "$folder: cannot create the sweep folder"
  if ((in_first)); then
    (cd "$folder" && exec 3<"$in_pipe" 4>"$out_pipe" && { ((!primes)) || printf '\001' >&4; } &&
      exec taskset -c "$cpu" "$exe" --take-turns 3,4 "${ring[@]}" "${sweep_options[@]}" >summary.txt 2>stderr.txt) &
  else
    (cd "$folder" && exec 4>"$out_pipe" 3<"$in_pipe" && { ((!primes)) || printf '\001' >&4; } &&
      exec taskset -c "$cpu" "$exe" --take-turns 3,4 "${ring[@]}" "${sweep_options[@]}" >summary.txt 2>stderr.txt) &
  fi
  sweep_pid=$!
  running+=("$sweep_pid")
}

# Stops the runner after a failed round: stops what still runs, sets the round aside and says
# where everything is. Arguments: SIDE OUTCOME pairs, SIDE being a, b, ..., or nothing for a single
# sweep, OUTCOME what happened to it ("failed with exit status 3").
round_failed() {
  local aside what=() see=() side
  stop_running
  aside=$(set_aside_round)
  while (($#)); do
    side=$1
    what+=("the sweep${side:+ of $(side_name "$side")} $2")
    see+=("$(sweep_folder "$side")/stderr.txt")
    shift 2
  done
  if ((${#what[@]} >= 2)); then
    what=("$(joined "${what[@]}")") see=("$(joined "${see[@]}")")
  fi
  local hint=
  if [[ $schedule == lockstep || $schedule == ring ]] && [[ " ${what[0]} " == *" exit status 2 "* ]]; then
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

# Waits for the sweeps of a round, started as PID ... (one per side, in the order of the sides),
# and stops the runner if one fails. The first failure stops the others, which could not be
# compared: at once in a duet (GRACE 0); in lockstep after GRACE seconds at most, since the
# partners stop by themselves when their pipes end and their messages say why.
wait_sides() {
  local grace=$1
  shift
  local pids=("$@") outcome=() left=("$@") status=0 finished pid i tenths failed=
  local -A side_of=()
  for i in "${!pids[@]}"; do side_of[${pids[i]}]=$i; done
  while ((${#left[@]})) && [ -z "$failed" ]; do
    status=0 finished=
    wait -n -p finished "${left[@]}" || status=$?
    if [ -z "$finished" ]; then
      # wait -n can return without naming a process: bash 5.2 did, once, when both sides of a
      # round had just ended. Then take one that is gone; wait PID keeps its exit status.
      for pid in "${left[@]}"; do
        kill -0 "$pid" 2>/dev/null && continue
        finished=$pid status=0
        wait "$pid" || status=$?
        break
      done
      [ -n "$finished" ] || continue
    fi
    outcome[${side_of[$finished]}]="ended with exit status $status"
    ((status == 0)) || failed=1
    for i in "${!left[@]}"; do [ "${left[i]}" != "$finished" ] || unset 'left[i]'; done
    left=("${left[@]}")
  done
  if [ -z "$failed" ]; then
    running=()
    return 0
  fi
  tenths=$((grace * 10))
  for pid in "${left[@]}"; do
    while ((tenths > 0)) && kill -0 "$pid" 2>/dev/null; do
      sleep 0.1
      tenths=$((tenths - 1))
    done
  done
  for pid in "${left[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      outcome[${side_of[$pid]}]="was stopped by the runner"
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
    else
      status=0
      wait "$pid" || status=$?
      outcome[${side_of[$pid]}]="ended with exit status $status"
    fi
  done
  running=()
  local arguments=()
  for i in "${!pids[@]}"; do arguments+=("${sides[i]}" "${outcome[i]}"); done
  round_failed "${arguments[@]}"
}

started=$SECONDS
case $schedule in
single) plan="$rounds sweep(s) of ${exes[0]} on CPU ${cpus[0]}" ;;
lockstep) plan="$rounds round(s), A = ${exes[0]} and B = ${exes[1]} taking turns run by run on CPU ${cpus[0]}" ;;
ring)
  named=()
  for i in "${!sides[@]}"; do named+=("$(side_name "${sides[i]}") = ${exes[i]}"); done
  plan="$rounds round(s), $(joined "${named[@]}") taking turns run by run in a ring on CPU ${cpus[0]}"
  ;;
duet) plan="$rounds round(s), A = ${exes[0]} on CPU ${cpus[0]} and B = ${exes[1]} on CPU ${cpus[1]} at the same time" ;;
alternating) plan="$rounds round(s), A = ${exes[0]} and B = ${exes[1]} one after the other on CPU ${cpus[0]}" ;;
esac
((${#sweep_options[@]} == 0)) || plan+=", each sweep with ${sweep_options[*]}"
echo "$program: $plan, into $out" >&2
# How the sweeps were made, for whoever reads them later (kexbench-report reads the schedule).
# A ring is lockstep for more sides; the report pairs any two of those its sides: line names.
if [ "$schedule" = ring ]; then
  runner_lines=("$plan" "schedule: lockstep" "first: the sides in order in odd rounds, in reverse order in even rounds"
    "sides: $(printf '%s, ' "${sides[@]:0:${#sides[@]}-1}")${sides[-1]}")
else
  runner_lines=("$plan" "schedule: $schedule")
  [ "$schedule" != lockstep ] || runner_lines+=("first: A in odd rounds, B in even rounds")
fi
runner_lines+=("started: $(date -u '+%Y-%m-%d %H:%M:%S UTC')")
printf '%s\n' "${runner_lines[@]}" >"$out/runner.txt" || fail "$out/runner.txt: cannot write"
for side in "${sides[@]}"; do mkdir "$out/$side"; done

for round in $(seq "$rounds"); do
  case $schedule in
  single)
    echo "round $round of $rounds (CPU ${cpus[0]}) ..." >&2
    run_sweep "" "${exes[0]}" "${cpus[0]}" "$out/$round"
    ;;
  lockstep | ring)
    # The runs go round the sides in their order in odd rounds and in reverse order in even
    # rounds, so that of any two sides each runs first in every other round.
    order=("${sides[@]}")
    if ((round % 2 == 0)); then
      order=()
      for ((i = ${#sides[@]} - 1; i >= 0; i--)); do order+=("${sides[i]}"); done
    fi
    if [ "$schedule" = lockstep ]; then
      echo "round $round of $rounds: A and B taking turns on CPU ${cpus[0]}, ${order[0]^^} first ..." >&2
    else
      names=()
      for side in "${order[@]}"; do names+=("$(side_name "$side")"); done
      echo "round $round of $rounds: $(joined "${names[@]}") taking turns in a ring on CPU ${cpus[0]} ..." >&2
    fi
    # pipes[j] is the pipe of order[j]'s turns, written by the side before it.
    pipes=()
    for side in "${order[@]}"; do pipes+=("$turns_dir/$round.to-$side"); done
    mkfifo -m 600 "${pipes[@]}" || fail "$turns_dir: cannot create the pipes of round $round"
    declare -A pid_of=()
    last=$((${#order[@]} - 1))
    for j in "${!order[@]}"; do
      side=${order[j]}
      for i in "${!sides[@]}"; do [ "${sides[i]}" != "$side" ] || exe=${exes[i]}; done
      start_ring_side "$exe" "${cpus[0]}" "$out/$side/$round" "${pipes[j]}" "${pipes[(j + 1) % ${#order[@]}]}" \
        $((j < last)) $((j == last))
      pid_of[$side]=$sweep_pid
    done
    pids=()
    for side in "${sides[@]}"; do pids+=("${pid_of[$side]}"); done
    wait_sides "$partner_grace_seconds" "${pids[@]}"
    rm -f "${pipes[@]}"
    ;;
  duet)
    echo "round $round of $rounds: A (CPU ${cpus[0]}) and B (CPU ${cpus[1]}) at once ..." >&2
    start_sweep "${exes[0]}" "${cpus[0]}" "$out/a/$round"
    pid_a=$sweep_pid
    start_sweep "${exes[1]}" "${cpus[1]}" "$out/b/$round"
    wait_sides 0 "$pid_a" "$sweep_pid"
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

tee_append=()
if [ "$schedule" = ring ] && ((${#sides[@]} == 2)); then
  # Two labelled sides: their report under both names, as the pair's, below a heading.
  : >"$out/report.txt" || fail "$out/report.txt: cannot write"
  report_args=("$out/${sides[0]}" "$out/${sides[1]}" --svg "$out/compare-${sides[1]}.svg")
  printf '%s\n\n' "$(side_name "${sides[0]}") against $(side_name "${sides[1]}") (kexbench-report ${report_args[*]}):" | tee -a "$out/report.txt"
  tee_append=(-a)
elif [ "$schedule" = ring ]; then
  # A ring's answer is the ranked table of its sides, each pair judged run by run.
  report_args=()
  for side in "${sides[@]}"; do report_args+=("$out/$side"); done
  report_args+=(--svg "$out/rank.svg")
else
  if [ "$schedule" = single ]; then
    report_args=("$out" --svg "$out/chart.svg")
  else
    report_args=("$out/a" "$out/b" --svg "$out/compare.svg")
  fi
fi
status=0
if ((quick)); then
  # The report's warnings, read again below: a quick round that lost a count to preemption.
  "$report" "${report_args[@]}" 2>"$out/report-warnings.txt" | tee "${tee_append[@]}" "$out/report.txt" || status=$?
  cat "$out/report-warnings.txt" >&2
else
  "$report" "${report_args[@]}" | tee "${tee_append[@]}" "$out/report.txt" || status=$?
fi
((status == 0)) || fail "kexbench-report ${report_args[*]} failed with exit status $status; the sweeps are kept in $out"
# A quick round has few runs of each count: one that other processes took the CPU from so often
# that a count has no estimate left judges the change from the counts that fitted between them.
if ((quick)) && grep -q "no estimate from this sweep" "$out/report-warnings.txt"; then
  echo "$program: not trusted: runs of this quick round were preempted until a count had no estimate (see the warnings above); run it again with CPU ${cpus[0]} to itself" >&2
  exit 4
fi
