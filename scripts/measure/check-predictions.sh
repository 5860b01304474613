#!/usr/bin/env bash
# Measures whether the cost model predicts a count it was not fitted on: for each sweep folder,
# the whole setup at N = AT predicted from the fit on FIRST..LAST alone (with its 95 % interval)
# against the sweep's own measured estimate at N = AT. Prints a markdown table, one row per sweep,
# and a last line "held on H of S sweeps".
#
#   check-predictions.sh [--fit-counts FIRST..LAST] [--at N] SWEEP...
#
# Defaults: --fit-counts 3..12, --at 20. Each SWEEP is one sweep folder (cd DIR && kexbench), and
# must hold N = AT. KEXBENCH_REPORT picks the report binary (default build/report/kexbench-report).
set -euo pipefail

program=check-predictions.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}
fit=3..12
at=20
usage() {
  echo "Usage: $program [--fit-counts FIRST..LAST] [--at N] SWEEP...   (see the top of this script)" >&2
  exit 2
}
while (($# > 0)); do
  case $1 in
  --fit-counts) (($# >= 2)) || usage; fit=$2; shift 2 ;;
  --at) (($# >= 2)) || usage; at=$2; shift 2 ;;
  -*) usage ;;
  *) break ;;
  esac
done
(($# >= 1)) || usage
command -v jq > /dev/null || { echo "$program: jq is needed (apt-get install jq)" >&2; exit 1; }

echo "| sweep | crypto, code | fitted on | predicted at N = $at (95 % interval) | measured | in the interval |"
echo "|---|---|---|---|---|---|"
held=0
for sweep in "$@"; do
  # A ranking of the sweep beside itself gives its prediction; the report refuses a ranking of one.
  predicted=$("$report" --rank "$sweep" "$sweep" --fit-counts "$fit" --at "$at" --format json 2> /dev/null |
    jq -r '.ranking[0] | [(.crypto // "unknown") + ", " + (.crypto_code // "code unknown"), .predicted[0].cycles, .predicted[0].cycles_ci[0], .predicted[0].cycles_ci[1]] | @tsv') ||
    { echo "$program: $sweep: no prediction (see $report --rank $sweep $sweep --at $at)" >&2; exit 1; }
  measured=$("$report" "$sweep" --format json 2> /dev/null |
    jq -r --argjson n "$at" '.counts[] | select(.parties == $n) | .estimate')
  [[ -n $measured && $measured != null ]] || { echo "$program: $sweep: no estimate at N = $at" >&2; exit 1; }
  IFS=$'\t' read -r crypto centre low high <<< "$predicted"
  inside=$(awk -v m="$measured" -v l="$low" -v h="$high" 'BEGIN { print (m >= l && m <= h) ? "yes" : "no" }')
  [[ $inside == yes ]] && held=$((held + 1))
  printf '| %s | %s | %s | %.0f (%.0f .. %.0f) | %.0f (%+.2f %%) | %s |\n' "$sweep" "$crypto" "$fit" \
    "$centre" "$low" "$high" "$measured" "$(awk -v m="$measured" -v c="$centre" 'BEGIN { print (m / c - 1) * 100 }')" "$inside"
done
echo
echo "held on $held of $# sweeps"
