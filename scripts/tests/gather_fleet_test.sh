#!/usr/bin/env bash
# The fleet's whole path from artifacts to table, with the real kexbench-report: the sweeps of the
# report's three-machine fixture laid out as the workflow's unpacked artifacts (two of them from
# one machine), gathered by gather.sh, and each cell of the table checked against that machine's
# own ranked report, to the last digit; a build a machine did not run is an empty cell.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/lib/checks.sh"
: "${KEXBENCH_REPORT:?the kexbench-report to test}" "${MACHINE_FIXTURE:?kexbench-machine-fixture}"

case_name=gathered_as_the_last_job_does
"$MACHINE_FIXTURE" "$work/artifacts" >/dev/null
bash "$scripts/gather.sh" "$work/artifacts" "$work/fleet" >/dev/null 2>"$work/stderr" ||
  fail "gather.sh: exit status $?: $(cat "$work/stderr")"
json=$work/fleet/machines.json
expect "$(jq -r '[.machines[].machine] | join(" ")' "$json")" "cloud-again+cloud laptop old" \
  "machines, the two artifacts of one machine in one column"
checked=0
for machine in cloud-again+cloud laptop old; do
  # The builds of one folder; a build pooled from two is a set, which --rank would split in two.
  mapfile -t rows < <(jq -r --arg m "$machine" '.machines[] | select(.machine == $m) | .builds[] |
    select((.folders | length) == 1) | "\(.folders[0])\t\(.derivation)\t\(.derivation_ci | tojson)"' "$json")
  folders=()
  for row in "${rows[@]}"; do folders+=("${row%%$'\t'*}"); done
  "$KEXBENCH_REPORT" --rank "${folders[@]}" --format json >"$work/own.json" 2>/dev/null ||
    fail "$machine: its own ranked report failed"
  for row in "${rows[@]}"; do
    IFS=$'\t' read -r folder derivation interval <<<"$row"
    own=$(jq -r --arg f "$(basename "$folder")" '.ranking[] | select(.label == $f) |
      "\(.derivation)\t\(.derivation_ci | tojson)"' "$work/own.json")
    expect "$own" "$derivation"$'\t'"$interval" "$machine, $folder: the table's b against its own ranking"
    checked=$((checked + 1))
  done
done
expect "$checked" 8 "cells checked against the machines' own reports"
expect "$(jq -r '.machines[] | select(.machine == "old") | [.builds[].label] | index("openssl")' "$json")" \
  null "no openssl row on the machine that did not run it"
grep -q '^| openssl[^|]*|[^|]*|[^|]*|  |$' "$work/fleet/machines.md" ||
  fail "the markdown table's openssl row has no empty cell for the old machine: $(grep '^| openssl' "$work/fleet/machines.md")"
[ -s "$work/fleet/machines.svg" ] || fail "no chart"

finish "gather.sh over the fixture's artifacts: the table of each machine's own reports"
