#!/usr/bin/env bash
# Checks check-lockstep-goals.sh's table against stand-ins whose answers are known: a compare.sh
# that records which executables each comparison got, prints a chosen sweep time and makes the
# folders, and a report that gives each comparison's JSON from a fixture. Covers every goal's
# tally met and missed, the true change from the x2 round's median count, a failed comparison that a second call runs again (and only it), and the refusals of a
# report without the keys or without paired judgement.
set -euo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/measure/check-lockstep-goals.sh
source "$(dirname "$0")/lib/checks.sh"

# The stand-in compare.sh: --rounds 1 --cpus CPU [--schedule lockstep] EXE [EXE_B] OUT. It logs
# "NAME CPU EXE_B" and prints "sweeps done in" with SECONDS_<NAME> (dots and dashes as
# underscores) or 100 s; FAIL_JOB names a comparison that fails.
cat >"$work/compare" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
[ "$1 $2 $3" = "--rounds 1 --cpus" ] || { echo "stand-in: unexpected arguments $*" >&2 && exit 2; }
cpu=$4
shift 4
[ "$1" != --schedule ] || shift 2
out=${*: -1}
exe_b=none
(($# == 2)) || exe_b=$(basename "$2")
name=$(basename "$out")
echo "$name $cpu $exe_b" >>"$LOG"
[ "${FAIL_JOB:-}" != "$name" ] || { echo "stand-in failure" >&2 && exit 1; }
mkdir -p "$out/a/1" "$out/b/1"
echo "schedule: lockstep" >"$out/runner.txt"
variable=SECONDS_${name//[.-]/_}
seconds=${!variable:-100}
echo "compare.sh: sweeps done in $((seconds / 60)) min $((seconds % 60)) s" >&2
EOF
cat >"$work/report" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
shift 2
cat "$FIXTURES/$(basename "$(dirname "$1")").json"
EOF
touch "$work/kexbench" "$work/shim.so"
chmod +x "$work/compare" "$work/report" "$work/kexbench"
export KEXBENCH=$work/kexbench KEXBENCH_SLOWDOWN_SHIM=$work/shim.so KEXBENCH_REPORT=$work/report
export KEXBENCH_COMPARE=$work/compare LOG=$work/log FIXTURES=$work/fixtures
mkdir "$FIXTURES"

# A fixture: fixture NAME GEOMEAN LOW HIGH MARKED B B_LOW B_HIGH [ROW ...], a ROW being
# "N CHANGE_PERCENT SIGNIFICANT CI_LOW CI_HIGH" (CI null for none); counts without a ROW are
# unmarked changes of 0 with the interval -0.3 .. +0.3 %. PAIRED=false and DROP=key change the
# JSON.
fixture() {
  local name=$1 geomean=$2 low=$3 high=$4 marked=$5 b=$6 b_low=$7 b_high=$8
  shift 8
  local rows=() n given row
  for n in $(seq 3 20); do
    row="{\"parties\": $n, \"change_percent\": 0, \"change_ci_percent\": [-0.3, 0.3], \"significant\": false}"
    for given in "$@"; do
      read -r gn change significant ci_low ci_high <<<"$given"
      [ "$gn" != "$n" ] && continue
      local ci="[$ci_low, $ci_high]"
      [ "$ci_low" != null ] || ci=null
      row="{\"parties\": $n, \"change_percent\": $change, \"change_ci_percent\": $ci, \"significant\": $significant}"
    done
    rows+=("$row")
  done
  local IFS=,
  echo "{\"schema\": 3, \"schedule\": \"lockstep\", \"paired\": ${PAIRED:-true}, \"comparison\": [${rows[*]}],
    \"geomean_counts\": [3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20],
    \"geomean_ratio\": $geomean, \"geomean_ci\": [$low, $high], \"geomean_significant\": $marked,
    \"derivation_ratio\": $b, \"derivation_ratio_ci\": [$b_low, $b_high]}" |
    jq "del(.${DROP:-nothing})" >"$FIXTURES/$name.json"
}
# A/A: round 5's interval reaches beyond -0.5 %, round 3 marks two rows.
for i in 1 2 4; do fixture "aa-$i" 1.0004 0.9990 1.0021 false 1.0001 0.998 1.002; done
fixture aa-3 1.0010 0.9980 1.0040 false 1.0001 0.998 1.002 "5 0.9 true 0.2 1.6" "9 -0.8 true -1.5 -0.1"
fixture aa-5 0.9970 0.9940 1.0010 false 0.9990 0.996 1.002
# x2: the median count's change is 90 % (X25519 is 90 % of a run), so the true change at x1.02 is
# 1.018; N = 3 (50 %) and N = 9 (554 %, broken down) do not move it.
rows=("3 50 true 40 60" "9 554 true 480 640")
for n in $(seq 4 8) $(seq 10 20); do rows+=("$n 90 true 80 100"); done
fixture slow2-1 1.85 1.84 1.86 true 1.99 1.98 2.00 "${rows[@]}"
# x1.02: round 1 marks N = 3..18 slower, N = 19 faster and N = 20 not at all, and b's interval
# holds 1.02; the intervals of rounds 1..6 hold 1.018, those of 7..10 do not.
rows=()
for n in $(seq 3 18); do rows+=("$n 1.7 true 1.2 2.2"); done
fixture slow1.02-1 1.0175 1.0150 1.0200 true 1.0199 1.0170 1.0230 "${rows[@]}" "19 -1.7 true -2.2 -1.2"
for i in 2 3 4 5 6; do fixture "slow1.02-$i" 1.0170 1.0160 1.0190 true 1.02 1.01 1.03; done
for i in 7 8 9; do fixture "slow1.02-$i" 1.0150 1.0130 1.0170 true 1.02 1.01 1.03; done
fixture slow1.02-10 1.0090 1.0050 1.0120 true 1.02 1.01 1.03
fixture slow1-1 1.0003 0.9995 1.0011 false 1.0004 0.9990 1.0018
# x1.005: the geomean is marked, but faster.
fixture slow1.005-1 0.9960 0.9940 0.9980 true 1.005 1.001 1.009
# Portable: 15 counts marked; N = 4 ~ within ±1 % (judged), N = 5 ~ wider, N = 6 not judged; b's
# interval is ±0.9 % of it.
rows=("4 0.1 false -0.8 0.9" "5 0.1 false -1.5 0.7" "6 0.1 false null null")
for n in 3 $(seq 7 20); do rows+=("$n -3 true -4 -2"); done
fixture portable-1 0.96 0.95 0.97 true 1.1100 1.1000 1.1200 "${rows[@]}"

cpu=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | cut -d, -f1 | cut -d- -f1)
export SECONDS_sweep=125 SECONDS_aa_1=260 SECONDS_aa_2=270 SECONDS_aa_3=280 SECONDS_aa_4=290 SECONDS_aa_5=300

case_name="a failed comparison"
: >"$LOG"
status=0
FAIL_JOB=aa-2 bash "$check" --cpus "$cpu" "$work/out" >"$work/stdout" 2>"$work/stderr" || status=$?
[ "$status" = 1 ] || fail "exit status $status"
expect_in "$work/stderr" "comparisons that did not finish: aa-2"
[ "$(wc -l <"$LOG")" = 20 ] || fail "the other comparisons were not all run: $(cat "$LOG")"
expect_in "$LOG" "slow1.02-1 $cpu kexbench-x1.02"
expect_in "$LOG" "portable-1 $cpu kexbench-portable"
expect_in "$LOG" "sweep $cpu none"
expect_in "$work/out/bin/kexbench-x1" "KEXBENCH_SLOWDOWN=0 LD_PRELOAD"
expect_in "$work/out/bin/kexbench-x1.005" "KEXBENCH_SLOWDOWN=0.005 LD_PRELOAD=$work/shim.so exec $work/kexbench \"\$@\""

case_name="the table, on a second call that runs only the missing comparison"
: >"$LOG"
bash "$check" --cpus "$cpu" "$work/out" >"$work/stdout" 2>"$work/stderr" || fail "exit status $?: $(cat "$work/stderr")"
[ "$(cat "$LOG")" = "aa-2 $cpu kexbench" ] || fail "comparisons run again: $(cat "$LOG")"
while IFS= read -r line; do expect_in "$work/stdout" "$line"; done <<'ROWS'
| A/A, one round: geomean change | +0.04 % (-0.10 % .. +0.21 %) | interval within ±0.5 % | yes |
| A/A, each of 5 rounds: geomean interval within ±0.5 % | 4 of 5 | all | no |
| A/A, 5 rounds: per-count rows marked | 2 of 90 (2.2 %) | at most 5 % | yes |
| A/A, 5 rounds: geomean marked | 0 of 5 | none | yes |
| B x1.02, one round: counts 3..20 marked slower | 16 of 18 | all 18 | no |
| B x1.02, one round: b ratio | 1.0199 (1.017 .. 1.023) | interval contains 1.02 | yes |
| B with the shim at x1 (its own cost), one round: geomean change; b ratio | +0.03 % (-0.05 % .. +0.11 %); 1.0004 (0.999 .. 1.0018) | (for reference) | - |
| B x2, one round: geomean change; b ratio | +85.00 % (+84.00 % .. +86.00 %); 1.99 (1.98 .. 2) | (for reference) | - |
| B x1.005, one round: geomean | -0.40 % (-0.60 % .. -0.20 %), not marked slower | marked slower | no |
| B x1.02, 10 rounds: geomean interval contains the true change (+1.80 %, from the x2 round) | 6 of 10 | at least 8 | no |
| AVX against portable, one round: counts judged (marked, or ~ narrower than ±1 %) | 16 of 18 | all | no |
| AVX against portable, one round: b ratio | 1.11 (1.1 .. 1.12) | interval narrower than ±1 % | yes |
| Cost: one lockstep A/A round (median of 5) against one ordinary sweep | 280 s against 125 s: 2.24 times | at most 2.2 times | no |
ROWS

while IFS='|' read -r case_name setting message; do
  (export "${setting?}" && fixture aa-1 1.0004 0.9990 1.0021 false 1.0001 0.998 1.002)
  bash "$check" --cpus "$cpu" "$work/out" >"$work/stdout" 2>"$work/stderr" && fail "exit status 0"
  expect_in "$work/stderr" "$message"
done <<CASES
not paired|PAIRED=false|$work/out/aa-1: the report did not judge the sides by their pairs of runs ("paired": false)
an old schema|DROP=derivation_ratio_ci|$work/out/aa-1/report.json lacks derivation_ratio_ci (this script reads schema 3)
CASES

finish "all check-lockstep-goals checks passed"
