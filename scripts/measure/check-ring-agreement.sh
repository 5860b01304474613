#!/usr/bin/env bash
# Measures whether a ring ranks as pairs compare: one ring of the executables on one CPU and, at
# the same time, each executable after the first in a two-build lockstep round against the
# first, each pair on a CPU of its own. Ratios of different code move with the host's state by
# up to 0.7 % within minutes here, so only figures taken at the same time are set side by side.
# Prints a markdown table: per build, the ring's b ratio to the first build with its interval,
# the pair's, and how far apart they are (the ring's ratios are to its cheapest build: put the
# cheapest first, or each is that ratio over the first's).
#
#   check-ring-agreement.sh [--rounds K] [--runs R] [--busy-after S --busy-for T]
#                           --cpus RING,PAIR2,PAIR3,... --labels L1,L2,... OUT EXE1 EXE2 ...
#
# The ring and each pair get --rounds and --runs (default 4 and 250, as rank.sh runs the ring):
# as many processes of each build on both sides, so that the table shows how far the ring strays
# from the pairs rather than one process's luck in a single-round pair. --busy-after S --busy-for T puts a busy loop on the ring's CPU S seconds after the
# start, for T seconds (the load a user's other work makes). OUT must not exist: it receives
# OUT/ring and OUT/pair-<label>. Environment: KEXBENCH_REPORT, KEXBENCH_COMPARE.
set -euo pipefail

program="check-ring-agreement.sh"
repo=$(cd "$(dirname "$0")/../.." && pwd)

fail() {
  echo "$program: $1" >&2
  exit 1
}
usage() {
  echo "Usage: $program [--rounds K] [--runs R] [--busy-after S --busy-for T] --cpus RING,PAIR2,... --labels L1,L2,... OUT EXE1 EXE2 ...   (see the top of this script)" >&2
  exit 2
}

rounds=4 runs=250 cpu_list="" label_list="" busy_after="" busy_for=""
while (($#)); do
  case $1 in
  --rounds | --runs | --cpus | --labels | --busy-after | --busy-for)
    (($# >= 2)) || usage
    case $1 in
    --rounds) rounds=$2 ;;
    --runs) runs=$2 ;;
    --cpus) cpu_list=$2 ;;
    --labels) label_list=$2 ;;
    --busy-after) busy_after=$2 ;;
    --busy-for) busy_for=$2 ;;
    esac
    shift 2
    ;;
  -h | --help) usage ;;
  -*) echo "$program: unknown option '$1'" >&2 && usage ;;
  *) break ;;
  esac
done
(($# >= 3)) || usage
out=$1
shift
exes=("$@")
IFS=, read -r -a cpus <<<"$cpu_list"
IFS=, read -r -a labels <<<"$label_list"
((${#cpus[@]} == ${#exes[@]})) || fail "--cpus needs one CPU for the ring and one per pair: ${#exes[@]}"
((${#labels[@]} == ${#exes[@]})) || fail "--labels needs one label per executable: ${#exes[@]}"
[ -z "$busy_after$busy_for" ] || [[ $busy_after =~ ^[0-9]+$ && $busy_for =~ ^[1-9][0-9]*$ ]] ||
  fail "--busy-after and --busy-for go together, in whole seconds"
[ ! -e "$out" ] || fail "$out already exists; results are never overwritten"
for exe in "${exes[@]}"; do [ -x "$exe" ] || fail "$exe: not an executable file"; done
command -v jq >/dev/null || fail "jq is needed to read the reports (apt-get install jq)"
compare=${KEXBENCH_COMPARE:-$repo/scripts/compare.sh}
report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}
mkdir -p "$out"

pids=()
bash "$compare" --schedule ring --labels "$label_list" --rounds "$rounds" --runs "$runs" \
  --cpus "${cpus[0]}" "${exes[@]}" "$out/ring" >"$out/ring.log" 2>&1 &
pids+=($!)
for ((i = 1; i < ${#exes[@]}; i++)); do
  bash "$compare" --rounds "$rounds" --runs "$runs" --cpus "${cpus[i]}" "${exes[0]}" "${exes[i]}" \
    "$out/pair-${labels[i]}" \
    >"$out/pair-${labels[i]}.log" 2>&1 &
  pids+=($!)
done
if [ -n "$busy_after" ]; then
  (sleep "$busy_after" && timeout "$busy_for" taskset -c "${cpus[0]}" sh -c 'while :; do :; done') \
    >/dev/null 2>&1 || true &
fi
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
((status == 0)) || fail "a ring or a pair failed: see the logs in $out"

folders=()
for label in "${labels[@]}"; do folders+=("$out/ring/$label"); done
"$report" "${folders[@]}" --format json >"$out/ring.json" 2>/dev/null ||
  fail "the ring's report failed: $report ${folders[*]}"
ratio_to_first() { # the ring's ratio of a label to the first label, with its interval
  jq -r --arg first "${labels[0]}" --arg name "$1" '
    (.ranking[] | select(.label == $first) | .ratio_to_cheapest) as $base |
    .ranking[] | select(.label == $name) |
    [(.ratio_to_cheapest / $base), ((.ratio_to_cheapest_ci // [null, null]) | map(if . then . / $base else null end))] |
    "\(.[0]) \(.[1][0] // "") \(.[1][1] // "")"' "$out/ring.json"
}
echo "| build | ring: b over ${labels[0]} | 95 % interval | pair: b over ${labels[0]} | ring − pair |"
echo "|---|---|---|---|---|"
for ((i = 1; i < ${#exes[@]}; i++)); do
  figures=$(ratio_to_first "${labels[i]}")
  [ -n "$figures" ] || fail "no row ${labels[i]} in $out/ring.json"
  read -r ring low high <<<"$figures"
  pair=$("$report" "$out/pair-${labels[i]}/a" "$out/pair-${labels[i]}/b" --format json \
    2>/dev/null | jq -r '.derivation_ratio')
  awk -v l="${labels[i]}" -v r="$ring" -v lo="$low" -v hi="$high" -v p="$pair" 'BEGIN {
    interval = (lo == "" ? "-" : sprintf("%.4f .. %.4f", lo, hi))
    printf "| %s | %.4f | %s | %.4f | %+.2f %% |\n", l, r, interval, p, (r / p - 1) * 100 }'
done
