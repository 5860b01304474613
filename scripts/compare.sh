#!/usr/bin/env bash
# Runs repeated full sweeps of two kexbench executables and compares them with kexbench-report,
# or repeated sweeps of one executable for a single-side report. A sweep is the unit of
# replication: one sweep on a shared machine mostly shows the state the host was in while it ran,
# so the report's intervals come from the differences between rounds.
#
#   compare.sh [--rounds K] [--schedule duet|alternating] [--cpus LIST] EXE_A EXE_B OUT
#   compare.sh [--rounds K] [--cpus CPU] EXE OUT
#
# Two executables: K rounds, each one sweep of A into OUT/a/R and one of B into OUT/b/R, then the
# report of OUT/a against OUT/b on standard output (also in OUT/report.txt) and its chart in
# OUT/compare.svg. One executable: K sweeps into OUT/1 .. OUT/K, its report and OUT/chart.svg.
# Each sweep runs in its own folder, which receives its N.txt files, its standard output
# (summary.txt) and its standard error (stderr.txt); OUT/runner.txt says how they were run.
# Environment: KEXBENCH_REPORT names the kexbench-report to use (default: this repository's
# build/report/kexbench-report).
set -euo pipefail

program=compare.sh
repo=$(cd "$(dirname "$0")/.." && pwd)
default_schedule=duet

usage() {
  cat >&2 <<EOF
Usage: $program [--rounds K] [--schedule duet|alternating] [--cpus LIST] EXE_A EXE_B OUT
       $program [--rounds K] [--cpus CPU] EXE OUT

Runs K rounds (default 3) of full kexbench sweeps of EXE_A and EXE_B into OUT/a/1..K and
OUT/b/1..K, then prints kexbench-report OUT/a OUT/b and writes OUT/compare.svg.
With one executable, fills OUT/1..K and prints its report (chart in OUT/chart.svg).

  --rounds K       number of rounds, a positive integer (default 3)
  --schedule S     duet: A and B at the same time, each pinned to its own CPU (default);
                   alternating: A and B one after the other on one pinned CPU, in the order
                   AB, BA, AB, ... so that neither side always runs first
  --cpus LIST      the CPUs to pin to, comma-separated: two for duet, one otherwise
                   (default: the last CPUs this process may use)

OUT must not exist yet or be an empty folder: results are never overwritten.
EXE_A may equal EXE_B: that shows how far two sets of the same build differ on this machine.
Environment: KEXBENCH_REPORT, the kexbench-report to run (default: build/report/kexbench-report).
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

# The CPUs this process may run on, one per line, from a list such as "0-3,8,10-11".
allowed_cpus() {
  local list range
  list=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
  IFS=, read -ra ranges <<<"$list"
  for range in "${ranges[@]}"; do
    if [[ $range == *-* ]]; then
      seq "${range%-*}" "${range#*-}"
    else
      echo "$range"
    fi
  done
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

rounds=3
schedule=
cpu_list=
positional=()
while (($#)); do
  case $1 in
  --rounds | --schedule | --cpus)
    (($# >= 2)) || refuse "$1 needs a value"
    case $1 in
    --rounds) rounds=$2 ;;
    --schedule) schedule=$2 ;;
    --cpus) cpu_list=$2 ;;
    esac
    shift 2
    ;;
  --rounds=*) rounds=${1#*=} && shift ;;
  --schedule=*) schedule=${1#*=} && shift ;;
  --cpus=*) cpu_list=${1#*=} && shift ;;
  -h | --help) usage && exit 0 ;;
  --) shift && positional+=("$@") && break ;;
  -*) refuse "unknown option '$1'" ;;
  *) positional+=("$1") && shift ;;
  esac
done

[[ $rounds =~ ^[1-9][0-9]{0,3}$ ]] || refuse "--rounds must be a positive integer, not '$rounds'"

case ${#positional[@]} in
2)
  [ -z "$schedule" ] || refuse "--schedule needs two executables"
  schedule=single
  given_exes=("${positional[0]}")
  out=${positional[1]}
  ;;
3)
  schedule=${schedule:-$default_schedule}
  [[ $schedule == duet || $schedule == alternating ]] ||
    refuse "unknown schedule '$schedule' (duet or alternating)"
  given_exes=("${positional[0]}" "${positional[1]}")
  out=${positional[2]}
  ;;
*) refuse "expected EXE_A EXE_B OUT or EXE OUT, got ${#positional[@]} argument(s)" ;;
esac

exes=()
for given in "${given_exes[@]}"; do
  exe=$(resolve_executable "$given")
  [ -n "$exe" ] || refuse "$given: not an executable file"
  exes+=("$exe")
done

if [ -e "$out" ] && { [ ! -d "$out" ] || [ -n "$(ls -A "$out")" ]; }; then
  refuse "$out already exists and is not an empty folder; results are never overwritten"
fi

mapfile -t allowed < <(allowed_cpus)
needed=1
[ "$schedule" != duet ] || needed=2
if [ -n "$cpu_list" ]; then
  IFS=, read -ra cpus <<<"$cpu_list"
  ((${#cpus[@]} == needed)) || refuse "--cpus: the $schedule schedule needs $needed CPU(s), got '$cpu_list'"
  for cpu in "${cpus[@]}"; do
    [[ " ${allowed[*]} " == *" $cpu "* ]] ||
      refuse "--cpus: CPU '$cpu' is not one this process may use (${allowed[*]})"
  done
  ((needed == 1)) || [ "${cpus[0]}" != "${cpus[1]}" ] || refuse "--cpus: duet needs two different CPUs"
else
  ((${#allowed[@]} >= needed)) ||
    refuse "the $schedule schedule needs $needed CPUs, this process may use only ${allowed[*]}"
  cpus=("${allowed[@]: -$needed}")
fi

report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}
[ -x "$report" ] || fail "kexbench-report not found at $report; build it with
  cmake -S $repo -B $repo/build && cmake --build $repo/build --target kexbench-report
or name one with KEXBENCH_REPORT=/path/to/kexbench-report"

mkdir -p "$out" || fail "$out: cannot create the output folder"
out=$(cd "$out" && pwd)

# Sweeps still running. Background jobs of a script ignore SIGINT, so an interrupted runner
# stops them itself rather than leaving them to load the machine.
running=()
stop_running() {
  ((${#running[@]})) || return 0
  kill "${running[@]}" 2>/dev/null || true
  wait "${running[@]}" 2>/dev/null || true
  running=()
}
trap 'stop_running; echo "$program: interrupted; the finished sweeps are kept in $out" >&2; exit 130' INT TERM

# Starts one sweep in the background, pinned, in its own fresh folder; sets sweep_pid.
start_sweep() {
  local exe=$1 cpu=$2 folder=$3
  mkdir "$folder" || fail "$folder: cannot create the sweep folder"
  (cd "$folder" && exec taskset -c "$cpu" "$exe" >summary.txt 2>stderr.txt) &
  sweep_pid=$!
  running+=("$sweep_pid")
}

sweep_failed() {
  local round=$1 name=$2 folder=$3 status=$4
  stop_running
  fail "round $round of $rounds: the sweep of $name in $folder failed with exit status $status (its standard error is in $folder/stderr.txt); the rounds before it are kept in $out"
}

# Runs one sweep to its end; stops the runner if it fails.
run_sweep() {
  local round=$1 name=$2 exe=$3 cpu=$4 folder=$5 status=0
  start_sweep "$exe" "$cpu" "$folder"
  wait "$sweep_pid" || status=$?
  running=()
  ((status == 0)) || sweep_failed "$round" "$name" "$folder" "$status"
}

# Runs A and B at once. The first failure stops the other sweep, which could not be compared.
run_duet() {
  local round=$1 status finished pid pid_a name folder remaining
  start_sweep "${exes[0]}" "${cpus[0]}" "$out/a/$round"
  pid_a=$sweep_pid
  start_sweep "${exes[1]}" "${cpus[1]}" "$out/b/$round"
  while ((${#running[@]})); do
    status=0
    wait -n -p finished "${running[@]}" || status=$?
    name=A folder=$out/a/$round
    [ "$finished" = "$pid_a" ] || name=B folder=$out/b/$round
    remaining=()
    for pid in "${running[@]}"; do
      [ "$pid" = "$finished" ] || remaining+=("$pid")
    done
    running=("${remaining[@]}")
    ((status == 0)) || sweep_failed "$round" "$name" "$folder" "$status"
  done
}

started=$SECONDS
case $schedule in
single) plan="$rounds sweep(s) of ${exes[0]} on CPU ${cpus[0]}" ;;
duet) plan="$rounds round(s), A = ${exes[0]} on CPU ${cpus[0]} and B = ${exes[1]} on CPU ${cpus[1]} at the same time" ;;
alternating) plan="$rounds round(s), A = ${exes[0]} and B = ${exes[1]} one after the other on CPU ${cpus[0]}" ;;
esac
echo "$program: $plan, into $out" >&2
# How the sweeps were made, for whoever reads them later.
printf '%s\n' "$plan" "schedule: $schedule" "started: $(date -u '+%Y-%m-%d %H:%M:%S UTC')" >"$out/runner.txt" ||
  fail "$out/runner.txt: cannot write"
[ "$schedule" = single ] || mkdir "$out/a" "$out/b"

for round in $(seq "$rounds"); do
  case $schedule in
  single)
    echo "round $round of $rounds (CPU ${cpus[0]}) ..." >&2
    run_sweep "$round" "${exes[0]}" "${exes[0]}" "${cpus[0]}" "$out/$round"
    ;;
  duet)
    echo "round $round of $rounds: A (CPU ${cpus[0]}) and B (CPU ${cpus[1]}) at once ..." >&2
    run_duet "$round"
    ;;
  alternating)
    order=(a b)
    ((round % 2)) || order=(b a)
    for side in "${order[@]}"; do
      name=${side^^}
      exe=${exes[0]}
      [ "$side" = a ] || exe=${exes[1]}
      echo "round $round of $rounds: $name (CPU ${cpus[0]}) ..." >&2
      run_sweep "$round" "$name" "$exe" "${cpus[0]}" "$out/$side/$round"
    done
    ;;
  esac
done
echo "$program: sweeps done in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s" >&2

if [ "$schedule" = single ]; then
  report_args=("$out" --svg "$out/chart.svg")
else
  report_args=("$out/a" "$out/b" --svg "$out/compare.svg")
fi
status=0
"$report" "${report_args[@]}" | tee "$out/report.txt" || status=$?
((status == 0)) || fail "kexbench-report ${report_args[*]} failed with exit status $status; the sweeps are kept in $out"
