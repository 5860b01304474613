#!/usr/bin/env bash
# Checks check-ring-agreement.sh with stand-ins for compare.sh (which makes the folders and logs
# its arguments) and kexbench-report (which answers fixed JSON): one ring and one pair per other
# build, each on its CPU; the table's ratios on known figures, with a ring whose cheapest is not
# the first build; and its refusals.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/measure/check-ring-agreement.sh
source "$(dirname "$0")/lib/checks.sh"

log=$work/log
cat >"$work/compare.sh" <<EOF
echo "compare \$*" >>"$log"
mkdir -p "\${@: -1}"
EOF
# The ring ranks "b" cheapest, the first at 1.01 and c at 1.0505 of it; the pairs against the
# first give 0.99 (b) and 1.04 (c).
cat >"$work/report" <<'EOF'
#!/usr/bin/env bash
case $1 in
  */ring/*) echo '{"ranking": [
    {"label": "b", "ratio_to_cheapest": 1, "ratio_to_cheapest_ci": null},
    {"label": "first", "ratio_to_cheapest": 1.01, "ratio_to_cheapest_ci": [1.0, 1.02]},
    {"label": "c", "ratio_to_cheapest": 1.0505, "ratio_to_cheapest_ci": [1.04, 1.0605]}]}' ;;
  */pair-b/a) echo '{"derivation_ratio": 0.99}' ;;
  */pair-c/a) echo '{"derivation_ratio": 1.04}' ;;
  *) exit 1 ;;
esac
EOF
chmod +x "$work/report"
touch "$work/exe" && chmod +x "$work/exe"
run() {
  KEXBENCH_COMPARE=$work/compare.sh KEXBENCH_REPORT=$work/report bash "$script" "$@" \
    >"$work/stdout" 2>"$work/stderr"
}

case_name=ring_and_pairs
: >"$log"
run --cpus 7,8,9 --labels first,b,c "$work/out" "$work/exe" "$work/exe" "$work/exe" ||
  fail "exit status $?: $(cat "$work/stderr")"
expect "$(grep -c '^compare ' "$log")" 3 "one ring and two pairs"
expect_in "$log" "compare --schedule ring --labels first,b,c --rounds 4 --runs 250 --cpus 7 " "the ring"
expect_in "$log" "compare --rounds 4 --runs 250 --cpus 8 $work/exe $work/exe $work/out/pair-b" "the pair of b"
expect_in "$log" "compare --rounds 4 --runs 250 --cpus 9 $work/exe $work/exe $work/out/pair-c" "the pair of c"
expect_in "$work/stdout" "| b | 0.9901 | - | 0.9900 | +0.01 % |" "b: the cheapest over the first"
expect_in "$work/stdout" "| c | 1.0401 | 1.0297 .. 1.0500 | 1.0400 | +0.01 % |" "c over the first"

case_name=refusals
while IFS='|' read -r message args; do
  status=0
  # shellcheck disable=SC2086
  run $args || status=$?
  [ "$status" != 0 ] || fail "exit status 0 for: $args"
  expect_in "$work/stderr" "$message" "$args"
done <<EOF
one CPU for the ring and one per pair|--cpus 7,8 --labels a,b,c $work/o2 $work/exe $work/exe $work/exe
one label per executable|--cpus 7,8 --labels a $work/o3 $work/exe $work/exe
already exists|--cpus 7,8 --labels a,b $work/out $work/exe $work/exe
go together|--busy-after 5 --cpus 7,8 --labels a,b $work/o4 $work/exe $work/exe
EOF

finish "check-ring-agreement.sh: a ring beside its pairs, and the table of their ratios"
