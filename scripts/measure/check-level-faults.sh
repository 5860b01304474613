#!/usr/bin/env bash
# Plants the faults the reference level must withstand into real sweeps and prints, per sweep and
# fault, how far b through the reference moved and which findings the report raised: clock
# readings slowed over some counts (a stretch of a busy sibling thread), and a share of the
# references read fast.
#
#   check-level-faults.sh [--report KEXBENCH_REPORT] SWEEP...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
report=${KEXBENCH_REPORT:-$here/../../build/report/kexbench-report}
if [ "${1:-}" = --report ]; then report=$2; shift 2; fi
[ $# -ge 1 ] || { echo "Usage: $(basename "$0") [--report KEXBENCH_REPORT] SWEEP..." >&2; exit 2; }
command -v jq >/dev/null || { echo "$(basename "$0"): needs jq" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

b_of() { "$report" "$1" --format json 2>/dev/null | jq -r '.model.derivation'; }
kinds_of() {
  "$report" "$1" --format json 2>/dev/null |
    jq -r '[.warnings[] | select(.kind != "preempted_runs") | .kind + (if .warning then "" else "(note)" end)] | unique | join(",")'
}
plants=(
  "--chain 1.13 --counts 3-5"
  "--chain 1.13 --counts 12-13"
  "--chain 1.2 --counts 12-12"
  "--chain 1.13 --counts 3-8"
  "--chain 1.05 --counts 3-8"
  "--chain 1.02 --counts 15-20"
  "--reference 0.8 --every 50"
  "--reference 0.9 --every 50"
  "--reference 0.9 --every 25"
)
printf '%-28s %-32s %9s  %s\n' sweep fault "b moved" findings
for sweep in "$@"; do
  base=$(b_of "$sweep")
  i=0
  for plant in "${plants[@]}"; do
    i=$((i + 1))
    # shellcheck disable=SC2086
    bash "$here/plant-readings.sh" "$sweep" "$work/$i" $plant
    b=$(b_of "$work/$i")
    moved=$(awk -v b="$b" -v a="$base" 'BEGIN { printf "%+.2f%%", (b / a - 1) * 100 }')
    printf '%-28s %-32s %9s  %s\n' "$(basename "$(dirname "$sweep")")/$(basename "$sweep")" \
      "$plant" "$moved" "$(kinds_of "$work/$i")"
    rm -rf "${work:?}/$i"
  done
done
