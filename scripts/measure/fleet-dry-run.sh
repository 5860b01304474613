#!/usr/bin/env bash
# The fleet workflow's last job, here: lays out a rank.sh folder made on this machine as the
# workflow's downloaded and unpacked artifacts, twice (as "here", and as "stand-in" with its
# context.txt's cpu renamed, so that it is a second machine), with any other rank.sh-shaped
# folders as further machines; runs gather.sh on them as the job does, and checks that each of
# the two columns gives every build the `b` and interval of RANK_OUT's own ranking (rank.json),
# to the last digit.
#
#   fleet-dry-run.sh RANK_OUT OUT [ARTIFACT...]
#
# OUT/artifacts holds the artifacts, OUT/fleet gather.sh's table. Prints one row per build and
# machine (a build found by its folder: the table names a row by its library and code where the
# machines' folder names differ): label, machine, b in the table, b in rank.json, same or DIFFERENT; exit status 1 when
# one differs or a build is missing from a column. KEXBENCH_REPORT as gather.sh reads it.
set -euo pipefail
program=fleet-dry-run.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
usage() {
  echo "Usage: $program RANK_OUT OUT [ARTIFACT...]   (see the top of this script)" >&2
  exit 2
}
[ $# -ge 2 ] || usage
rank=${1%/}
out=$2
shift 2
[ -f "$rank/rank.json" ] || { echo "$program: $rank/rank.json: no such file (not a rank.sh folder)" >&2 && exit 1; }
[ ! -e "$out" ] || { echo "$program: $out already exists; results are never overwritten" >&2 && exit 2; }

# Packed and unpacked as the workflow moves it, which keeps the files' times the report checks.
mkdir -p "$out/artifacts/here" "$out/artifacts/stand-in"
tar -C "$rank" -cf "$out/rank.tar" .
tar -xf "$out/rank.tar" -C "$out/artifacts/here"
tar -xf "$out/rank.tar" -C "$out/artifacts/stand-in"
rm "$out/rank.tar"
for context in "$out"/artifacts/stand-in/*/*/context.txt; do
  sed -i 's/^cpu: \(.*\)$/cpu: \1 (stand-in)/' "$context"
done
for artifact in "$@"; do cp -a "$artifact" "$out/artifacts/$(basename "$artifact")"; done

bash "$repo/scripts/gather.sh" "$out/artifacts" "$out/fleet" >/dev/null

status=0
printf '%-20s %-10s %20s %20s  %s\n' build machine "b (table)" "b (rank.json)" ""
for machine in here stand-in; do
  while IFS=$'\t' read -r label expected expected_ci; do
    got=$(jq -r --arg m "$machine" --arg l "$label" \
      '.machines[] | select(.machine == $m) | .builds[] |
       select(.folders | any(endswith("/artifacts/" + $m + "/" + $l))) |
       "\(.derivation)\t\(.derivation_ci | tojson)"' "$out/fleet/machines.json")
    verdict=same
    if [ "$got" != "$expected"$'\t'"$expected_ci" ]; then
      verdict=DIFFERENT
      status=1
    fi
    printf '%-20s %-10s %20s %20s  %s\n' "$label" "$machine" "${got%%$'\t'*}" "$expected" "$verdict"
  done < <(jq -r '.ranking[] | "\(.label)\t\(.derivation)\t\(.derivation_ci | tojson)"' "$rank/rank.json")
done
exit "$status"
