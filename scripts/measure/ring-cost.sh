#!/usr/bin/env bash
# Measures what a ring costs against solo sweeps: one ring round of the executables
# (scripts/compare.sh --schedule ring) on one CPU while, at the same time on a second CPU, each
# executable sweeps alone, one after the other. The two see the same load of the machine, so
# the ratio of the ring's wall time to the sum of the solo sweeps' is what taking turns adds
# (the goal: at most 1.1). A second pass swaps the CPUs, so that neither side always has the
# quieter one. Prints a markdown table, one row per pass and their total.
#
#   ring-cost.sh [--cpus A,B] [--passes P] [--counts LIST] [--runs R] OUT [EXE ...]
#
# EXE: the executables of the ring, two or more (default: build/kexbench three times). OUT
# must not exist: it receives OUT/P/ring (compare.sh's folder) and OUT/P/solo/K, one sweep
# folder per executable. --counts and --runs go to every sweep of both (default: full sweeps).
# The runner's report is not made (KEXBENCH_REPORT=/bin/true): the ring's time is the runner's
# and its sweeps'. Environment: KEXBENCH_COMPARE (default scripts/compare.sh).
set -euo pipefail

program="ring-cost.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../lib/cpus.sh
source "$repo/scripts/lib/cpus.sh"

fail() {
  echo "$program: $1" >&2
  exit 1
}
usage() {
  echo "Usage: $program [--cpus A,B] [--passes P] [--counts LIST] [--runs R] OUT [EXE ...]   (see the top of this script)" >&2
  exit 2
}

cpu_list="" passes=2 sweep_options=()
while (($#)); do
  case $1 in
  --cpus | --passes | --counts | --runs)
    (($# >= 2)) || usage
    case $1 in
    --cpus) cpu_list=$2 ;;
    --passes) passes=$2 ;;
    *) sweep_options+=("$1" "$2") ;;
    esac
    shift 2
    ;;
  -h | --help) usage ;;
  -*) echo "$program: unknown option '$1'" >&2 && usage ;;
  *) break ;;
  esac
done
(($# >= 1)) || usage
out=$1
shift
exes=("$@")
((${#exes[@]})) || exes=("$repo/build/kexbench" "$repo/build/kexbench" "$repo/build/kexbench")
((${#exes[@]} >= 2)) || fail "a ring needs two executables or more"
for i in "${!exes[@]}"; do
  [ -x "${exes[i]}" ] || fail "${exes[i]}: not an executable file"
  exes[i]=$(cd "$(dirname "${exes[i]}")" && pwd)/$(basename "${exes[i]}")
done
[[ $passes =~ ^[1-9][0-9]*$ ]] || fail "--passes must be a positive integer, not '$passes'"
compare=${KEXBENCH_COMPARE:-$repo/scripts/compare.sh}

if [ -n "$cpu_list" ]; then
  IFS=, read -ra cpus <<<"$cpu_list"
else
  mapfile -t allowed < <(allowed_cpus)
  cpus=("${allowed[@]: -2}")
fi
((${#cpus[@]} == 2)) && [ "${cpus[0]}" != "${cpus[1]}" ] || fail "--cpus needs two different CPUs"
for cpu in "${cpus[@]}"; do cpu_allowed "$cpu" || fail "CPU '$cpu' is not one this process may use"; done
[ ! -e "$out" ] || fail "$out already exists; results are never overwritten"
mkdir -p "$out"
out=$(cd "$out" && pwd)

now() { date +%s.%N; }
# Arithmetic on seconds: calc EXPRESSION.
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

# Sweeps each executable alone on CPU, one after the other, into FOLDER/1, FOLDER/2, ...; prints
# the sum of their wall times in seconds.
solo_sweeps() {
  local cpu=$1 folder=$2 total=0 start end i
  for i in "${!exes[@]}"; do
    mkdir -p "$folder/$((i + 1))"
    start=$(now)
    (cd "$folder/$((i + 1))" && taskset -c "$cpu" "${exes[i]}" "${sweep_options[@]}" >summary.txt 2>stderr.txt) ||
      fail "the solo sweep in $folder/$((i + 1)) failed (see its stderr.txt)"
    end=$(now)
    total=$(calc "$total + $end - $start")
  done
  echo "$total"
}

rows=() ring_total=0 solo_total=0
for pass in $(seq "$passes"); do
  ring_cpu=${cpus[(pass - 1) % 2]} solo_cpu=${cpus[pass % 2]}
  mkdir "$out/$pass"
  echo "$program: pass $pass of $passes: the ring on CPU $ring_cpu, the solo sweeps on CPU $solo_cpu ..." >&2
  # The ring's own start and end, whichever side finishes first.
  (
    now >"$out/$pass/ring.start"
    KEXBENCH_REPORT=/bin/true "$compare" --schedule ring --rounds 1 --cpus "$ring_cpu" "${sweep_options[@]}" \
      "${exes[@]}" "$out/$pass/ring" >"$out/$pass/ring.stdout" 2>"$out/$pass/ring.stderr"
    now >"$out/$pass/ring.end"
  ) &
  ring_pid=$!
  solo=$(solo_sweeps "$solo_cpu" "$out/$pass/solo")
  wait "$ring_pid" || fail "the ring failed (see $out/$pass/ring.stderr)"
  ring=$(calc "$(cat "$out/$pass/ring.end") - $(cat "$out/$pass/ring.start")")
  ring_total=$(calc "$ring_total + $ring")
  solo_total=$(calc "$solo_total + $solo")
  rows+=("$(printf '| %s | %s | %.1f | %s | %.1f | %.3f |' "$pass" "$ring_cpu" "$ring" "$solo_cpu" "$solo" "$(calc "$ring / $solo")")")
done

echo "Ring of ${#exes[@]} (${exes[*]})${sweep_options[*]:+, each sweep with ${sweep_options[*]}}; $(uptime | sed 's/.*load average/load average/')"
echo
echo "| pass | ring CPU | ring round (s) | solo CPU | sum of solo sweeps (s) | ring / solo |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
ratio=$(calc "$ring_total / $solo_total")
verdict=met
awk "BEGIN { exit !($ratio <= 1.1) }" || verdict="NOT met"
printf '| all | | %.1f | | %.1f | %.3f (goal <= 1.1: %s) |\n' "$ring_total" "$solo_total" "$ratio" "$verdict"
