#!/usr/bin/env bash
# Checks check-goals.sh's tallies against a stand-in report whose verdicts are known: it reads a
# sweep's cost from the first value of 3.txt and its identity from the number of values in 4.txt,
# which scaling keeps, and records which sweeps each comparison got.
set -euo pipefail
check_goals=$(cd "$(dirname "$0")/.." && pwd)/measure/check-goals.sh
source "$(dirname "$0")/lib/checks.sh"

# Ten sweeps: sweep i costs 100000 + 1000 i and has i + 1 values in 4.txt.
for i in $(seq 0 9); do
  mkdir -p "$work/sweeps/s$i"
  printf '%d,%d,' $((100000 + 1000 * i)) 5 >"$work/sweeps/s$i/3.txt"
  for _ in $(seq 0 "$i"); do printf '7,'; done >"$work/sweeps/s$i/4.txt"
done
echo "not a sweep" >"$work/sweeps/notes.txt"

# The stand-in marks the geomean (and every row but N = 3, always marked) when B/A is beyond
# 1.12 either way, with the interval B/A x [0.9, 1.1]; b is the cost / 6. To give wrong answers
# that the tally must not count, it inverts the ratio when B holds sweep 1 (so B looks faster and
# the interval lies below B's factor) and moves the interval above the ratio when B holds sweep
# 10. With OLD_SCHEMA set it writes JSON without the schema 2 keys.
cat >"$work/report" <<'REPORT'
#!/usr/bin/env bash
set -euo pipefail
shift 2
sweeps_of() { if [ -e "$1/3.txt" ]; then echo "$1"; else find "$1" -mindepth 1 -maxdepth 1 -type d; fi; }
cost() { for s in $(sweeps_of "$1"); do cut -d, -f1 "$s/3.txt"; done | awk '{ t += $1 } END { print t / NR }'; }
ids() { for s in $(sweeps_of "$1"); do tr -cd , <"$s/4.txt" | wc -c; done | sort -n | tr '\n' ' '; }
if [ -n "${OLD_SCHEMA:-}" ]; then
  echo '{"comparison": [{"parties": 3, "change_percent": 1, "significant": false}], "geomean_ratio": 1}'
elif (($# == 1)); then
  echo "{\"schema\": 2, \"model\": {\"derivation\": $(awk -v c="$(cost "$1")" 'BEGIN { print c / 6 }')}}"
else
  echo "$(sweeps_of "$1" | wc -l) $(sweeps_of "$2" | wc -l) | $(ids "$1")| $(ids "$2")" >>"$LOG"
  awk -v a="$(cost "$1")" -v b="$(cost "$2")" -v ids=" $(ids "$2")" 'BEGIN {
    r = b / a; low = 0.9 * r; high = 1.1 * r
    if (ids ~ / 1 /) { r = 1 / r; low = 0.9 * r; high = 1.1 * r }
    else if (ids ~ / 10 /) { low = r + 0.2; high = r + 0.3 }
    marked = (r > 1.12 || r < 1 / 1.12) ? "true" : "false"
    printf "{\"schema\": 2, \"geomean_ratio\": %.6f, \"geomean_ci\": [%.6f, %.6f], \"geomean_significant\": %s,", r, low, high, marked
    printf " \"comparison\": [{\"parties\": 3, \"change_percent\": 0, \"change_ci_percent\": null, \"significant\": true},"
    printf " {\"parties\": 4, \"change_percent\": 0, \"change_ci_percent\": null, \"significant\": %s}]}\n", marked }'
fi
REPORT
chmod +x "$work/report"
export KEXBENCH_REPORT=$work/report LOG=$work/log COMPARISONS=10

case_name=tallies
: >"$LOG"
bash "$check_goals" "$work/sweeps" >"$work/out" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
while IFS= read -r line; do expect_in "$work/out" "$line"; done <<'ROWS'
Goals checked on 10 sweeps
| same build, 1 vs 1: rows marked changed | 10 | 50.0 % (10 of 20 rows) | at most 5 % | no |
| same build, 1 vs 1: geomean marked | 10 | 0 of 10 | at most 1 in 10 | yes |
| same build, 3 vs 3: rows marked changed | 10 | 50.0 % (10 of 20 rows) | at most 5 % | no |
| same build, 3 vs 3: geomean marked | 10 | 0 of 10 | at most 1 in 10 | yes |
| b from single sweeps vs their median (p10 to p90) | 10 | -3.4 % to +3.4 % around 17417 cycles | within ±20 % | yes |
ROWS
# Comparisons 21-30 are B x 1.5, 31-40 B x 1.25 and 41-50 B x 1.10: right unless B holds sweep 1,
# or for the interval sweep 10.
count_right() { awk -F'|' -v from="$1" -v to="$2" -v bad="$3" 'NR >= from && NR <= to && " " $3 !~ bad { n++ } END { print n + 0 }' "$LOG"; }
expect_in "$work/out" "| B x 1.5, 3 vs 3: geomean marked slower | 10 | $(count_right 21 30 ' 1 ') of 10 |"
expect_in "$work/out" "| B x 1.25, 5 vs 5: geomean marked slower | 10 | $(count_right 31 40 ' 1 ') of 10 |"
expect_in "$work/out" "| B x 1.10, 3 vs 3: geomean_ci contains 1.10 | 10 | $(count_right 41 50 ' (1|10) ') of 10 "
expect_in "$work/out" "| b from sets of 3 vs their median (p10 to p90) | 10 |"
# Sides of 1, 3, 3, 5 and 3 sweeps, in that order, ten each, never sharing a sweep.
sizes=$(awk '{ print $1, $2 }' "$LOG" | uniq -c | awk '{ print $1 "x" $2 "/" $3 }' | tr '\n' ' ')
[ "$sizes" = "10x1/1 20x3/3 10x5/5 10x3/3 " ] || fail "comparisons x sweeps per side: $sizes"
awk -F'|' '{ split($2, a, " "); split($3, b, " "); delete seen
  for (i in a) seen[a[i]]++; for (i in b) seen[b[i]]++
  for (k in seen) if (seen[k] > 1 || k + 0 < 1 || k + 0 > 10) { print "sweep", k, "twice or unknown in:", $0; exit 1 } }' "$LOG" ||
  fail "a comparison's sides share a sweep"

case_name="old schema"
OLD_SCHEMA=1 bash "$check_goals" "$work/sweeps" >"$work/out" 2>"$work/err" && fail "exit status 0"
expect_in "$work/err" "the JSON lacks schema, geomean_ci, geomean_significant, comparison[].change_ci_percent"

case_name="too few sweeps"
rm -r "$work/sweeps/s9"
bash "$check_goals" "$work/sweeps" >"$work/out" 2>"$work/err" && fail "exit status 0"
expect_in "$work/err" "found 9 sweep folder(s)"

finish "all check-goals checks passed"
