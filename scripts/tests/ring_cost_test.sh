#!/usr/bin/env bash
# Checks ring-cost.sh's folders and table with a short real ring (KEXBENCH, a built kexbench,
# --counts 3 --runs 5), and its refusals. The figures themselves are not checked: they are
# timings of a loaded machine.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/measure/ring-cost.sh
source "$(dirname "$0")/lib/checks.sh"

mapfile -t allowed < <(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | tr , '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
if [ -z "${KEXBENCH:-}" ] || ((${#allowed[@]} < 2)); then
  echo "SKIP [ring-cost.sh]: needs KEXBENCH (ctest sets it) and two CPUs"
  exit 0
fi
cpus=${allowed[0]},${allowed[-1]}

case_name="two passes"
status=0
bash "$script" --cpus "$cpus" --counts 3 --runs 5 "$work/out" "$KEXBENCH" "$KEXBENCH" "$KEXBENCH" \
  >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" = 0 ] || fail "exit status $status: $(cat "$work/stderr")"
for pass in 1 2; do
  for side in a b c; do [ -s "$work/out/$pass/ring/$side/1/3.txt" ] || fail "no ring sweep $pass/$side"; done
  for k in 1 2 3; do [ -s "$work/out/$pass/solo/$k/3.txt" ] || fail "no solo sweep $pass/$k"; done
done
expect_in "$work/stdout" "| pass | ring CPU | ring round (s) | solo CPU | sum of solo sweeps (s) | ring / solo |" "table"
grep -qE "^\| 1 \| ${allowed[0]} \| [0-9.]+ \| ${allowed[-1]} \| [0-9.]+ \| [0-9.]+ \|$" "$work/stdout" ||
  fail "pass 1 is not on CPUs $cpus: $(cat "$work/stdout")"
grep -qE "^\| 2 \| ${allowed[-1]} \| [0-9.]+ \| ${allowed[0]} \| [0-9.]+ \| [0-9.]+ \|$" "$work/stdout" ||
  fail "pass 2 did not swap the CPUs: $(cat "$work/stdout")"
grep -qE "^\| all \| \| [0-9.]+ \| \| [0-9.]+ \| [0-9.]+ \(goal <= 1.1: (met|NOT met)\) \|$" "$work/stdout" ||
  fail "no total row: $(cat "$work/stdout")"

while IFS='|' read -r name message args; do
  case_name="refuses $name"
  read -ra argv <<<"$args"
  status=0
  bash "$script" "${argv[@]}" >"$work/stdout" 2>"$work/stderr" || status=$?
  [ "$status" != 0 ] || fail "exit status 0"
  expect_in "$work/stderr" "$message" "message"
done <<CASES
one executable|a ring needs two executables or more|--cpus $cpus $work/o1 $KEXBENCH
an existing OUT|already exists|--cpus $cpus $work/out $KEXBENCH $KEXBENCH
one CPU twice|--cpus needs two different CPUs|--cpus ${allowed[0]},${allowed[0]} $work/o2 $KEXBENCH $KEXBENCH
CASES
finish "all ring-cost checks passed"
