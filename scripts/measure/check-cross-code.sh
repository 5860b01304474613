#!/usr/bin/env bash
# Measures whether a comparison of two builds of different code gives one answer whatever the
# schedule: one lockstep round on CPU1, one duet round on CPU1 and CPU2, two solo sweeps one after
# the other on CPU1, and kexbench-x25519-clock of each build alternated three times on CPU1 (an
# independent timing of one crypto_key_exchange). Prints the b ratio B/A of each, with its interval
# and how the report judged it, as a markdown table.
#
#   check-cross-code.sh EXE_A EXE_B CLOCK_A CLOCK_B CPU1,CPU2 OUT
#
# EXE_A and EXE_B are kexbench executables (or wrappers, such as one that preloads a library);
# CLOCK_A and CLOCK_B the kexbench-x25519-clock of the same builds (wrappers alike). Each is a
# path, relative or absolute, or a command on PATH. Each step writes into OUT (lockstep, duet,
# solo-a, solo-b, clock.txt); a step whose output is there is not run again, so a second call only
# reads the reports. KEXBENCH_REPORT picks the report binary (default
# build/report/kexbench-report), KEXBENCH_COMPARE the runner (scripts/compare.sh).
set -euo pipefail

program=check-cross-code.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}
compare=${KEXBENCH_COMPARE:-$repo/scripts/compare.sh}

fail() {
  echo "$program: $1" >&2
  exit 1
}
(($# == 6)) || {
  echo "Usage: $program EXE_A EXE_B CLOCK_A CLOCK_B CPU1,CPU2 OUT   (see the top of this script)" >&2
  exit 2
}
exe_a=$1 exe_b=$2 clock_a=$3 clock_b=$4 cpus=$5 out=$6
[[ $cpus =~ ^([0-9]+),([0-9]+)$ ]] || fail "CPUs must be two CPU numbers, CPU1,CPU2, not '$cpus'"
cpu1=${BASH_REMATCH[1]}
# Absolute paths up front: the solo sweeps run in their own folders.
resolve() {
  local given=$1 path
  if [[ $given == */* ]]; then
    path=$given
  else
    path=$(command -v -- "$given") || fail "$given: no such file, and no command of that name on PATH"
  fi
  [ -e "$path" ] || fail "$given: no such file"
  [ -f "$path" ] && [ -x "$path" ] || fail "$given: not an executable file"
  echo "$(cd "$(dirname "$path")" && pwd)/$(basename "$path")"
}
exe_a=$(resolve "$exe_a")
exe_b=$(resolve "$exe_b")
clock_a=$(resolve "$clock_a")
clock_b=$(resolve "$clock_b")
report=$(resolve "$report")
export KEXBENCH_REPORT=$report
command -v jq >/dev/null || fail "needs jq (apt-get install jq)"
mkdir -p "$out" || fail "$out: cannot create it"

[ -d "$out/lockstep" ] || bash "$compare" --rounds 1 --cpus "$cpu1" "$exe_a" "$exe_b" "$out/lockstep" >&2
[ -d "$out/duet" ] || bash "$compare" --rounds 1 --schedule duet --cpus "$cpus" "$exe_a" "$exe_b" "$out/duet" >&2
for side in a b; do
  folder=$out/solo-$side
  [ -f "$folder/context.txt" ] && grep -q '^finished:' "$folder/context.txt" && continue
  exe=$exe_a && [ $side = b ] && exe=$exe_b
  mkdir -p "$folder"
  (cd "$folder" && taskset -c "$cpu1" "$exe" >summary.txt 2>stderr.txt) ||
    fail "$exe failed in $folder (see $folder/stderr.txt)"
done
if [ ! -s "$out/clock.txt" ]; then
  for _ in 1 2 3; do
    for side in a b; do
      tool=$clock_a && [ $side = b ] && tool=$clock_b
      level=$(taskset -c "$cpu1" "$tool" | awk '/^crypto_key_exchange_level:/ { print $2 }')
      [ -n "$level" ] || fail "$tool printed no crypto_key_exchange_level"
      echo "$side $level" >>"$out/clock.txt"
    done
  done
fi

row() {
  local name=$1 a=$2 b=$3 json
  json=$("$report" --format json "$a" "$b" 2>/dev/null) || fail "$report $a $b failed"
  jq -r --arg name "$name" '"| \($name) | \(.judged) | ×\(.derivation_ratio * 10000 | round / 10000) | " +
    (if .derivation_ratio_ci then "\(.derivation_ratio_ci[0] * 10000 | round / 10000) .. \(.derivation_ratio_ci[1] * 10000 | round / 10000)" else "none" end) + " |"' <<<"$json"
}
echo "| schedule | judged | b ratio B/A | 95 % interval |"
echo "|---|---|---|---|"
row "lockstep, 1 round" "$out/lockstep/a" "$out/lockstep/b"
row "duet, 1 round" "$out/duet/a" "$out/duet/b"
row "two solo sweeps" "$out/solo-a" "$out/solo-b"
awk '{ level[$1] = (level[$1] == "" || $2 < level[$1]) ? $2 : level[$1] }
  END { printf "| kexbench-x25519-clock levels, the lower of three each | independent | ×%.4f | %s / %s core cycles |\n",
        level["b"] / level["a"], level["a"], level["b"] }' "$out/clock.txt"
