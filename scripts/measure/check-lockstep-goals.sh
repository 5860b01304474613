#!/usr/bin/env bash
# Measures the lockstep comparison's goals on this machine with the real binary: runs one-round
# lockstep comparisons (scripts/compare.sh) of the build against itself, against itself slowed by
# a known factor (tools/slowdown), and against libsodium's portable code, plus one ordinary
# sweep, then reads kexbench-report's JSON and prints a markdown table of the goals.
#
#   check-lockstep-goals.sh [--cpus LIST] OUT
#
# Each comparison goes into its own folder OUT/NAME (a compare.sh output folder); one that is
# already there is not run again, so a second call on the same OUT only reads the reports again.
# Comparisons run in parallel, one per CPU of LIST at a time (default: the last three CPUs this
# process may use); both sides of a lockstep pair share their one CPU.
#
# The comparisons: aa-1..5 (A/A), slow1.02-1..10 (B x1.02 per X25519 call), slow1.005-1, slow2-1
# (B x2: the share of X25519 in each count, from which the true change of the geomean at x1.02
# follows), slow1-1 (the shim at x1: what it costs by itself), portable-1 (libsodium told that
# the CPU has no AVX), and sweep (one ordinary sweep, for the cost).
# Environment: KEXBENCH (default build/kexbench, built against libsodium), KEXBENCH_SLOWDOWN_SHIM
# (default build/tools/slowdown/libkexbench-slowdown.so), KEXBENCH_REPORT (default
# build/report/kexbench-report), KEXBENCH_COMPARE (default scripts/compare.sh), AA_ROUNDS
# (default 5), CALIBRATION_ROUNDS (default 10). Needs jq and a C compiler (cc).
set -euo pipefail

program=check-lockstep-goals.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib.sh
source "$repo/scripts/measure/lib.sh"

usage() {
  echo "Usage: $program [--cpus LIST] OUT   (see the top of this script)" >&2
  exit 2
}

cpu_list=
while (($#)); do
  case $1 in
  --cpus) (($# >= 2)) || usage && cpu_list=$2 && shift 2 ;;
  --cpus=*) cpu_list=${1#*=} && shift ;;
  -h | --help) usage ;;
  -*) echo "$program: unknown option '$1'" >&2 && usage ;;
  *) break ;;
  esac
done
(($# == 1)) || usage
out=$1

kexbench=${KEXBENCH:-$repo/build/kexbench}
shim=${KEXBENCH_SLOWDOWN_SHIM:-$repo/build/tools/slowdown/libkexbench-slowdown.so}
report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}
compare=${KEXBENCH_COMPARE:-$repo/scripts/compare.sh}
aa_rounds=${AA_ROUNDS:-5}
calibration_rounds=${CALIBRATION_ROUNDS:-10}
[[ $aa_rounds =~ ^[1-9][0-9]*$ ]] || fail "AA_ROUNDS must be a positive integer, not '$aa_rounds'"
[[ $calibration_rounds =~ ^[1-9][0-9]*$ ]] ||
  fail "CALIBRATION_ROUNDS must be a positive integer, not '$calibration_rounds'"

choose_cpus "$cpu_list"

command -v jq >/dev/null || bash "$repo/scripts/install-packages.sh" jq >&2 ||
  fail "jq is needed and could not be installed"
prepare_slowed_build

# The executables of B: wrappers that preload a shim into kexbench alone.
wrapper() {
  local name=$1 preload=$2 settings=$3
  printf '#!/bin/sh\n%s LD_PRELOAD=%s exec %s "$@"\n' "$settings" "$preload" "$kexbench" >"$out/bin/$name"
  chmod +x "$out/bin/$name"
}
for factor in 1.02 1.005 2 1; do
  wrapper "kexbench-x$factor" "$shim" "KEXBENCH_SLOWDOWN=$(awk -v f="$factor" 'BEGIN { print f - 1 }')"
done
if [ ! -f "$out/bin/noavx.so" ]; then
  printf 'int sodium_runtime_has_avx(void) { return 0; }\nint sodium_runtime_has_avx2(void) { return 0; }\n' >"$out/bin/noavx.c"
  cc -shared -fPIC -o "$out/bin/noavx.so" "$out/bin/noavx.c" || fail "cannot build $out/bin/noavx.so with cc"
fi
wrapper kexbench-portable "$out/bin/noavx.so" ""

# The comparisons, most needed first: NAME EXE_B (none for the ordinary sweep).
jobs=("sweep none" "aa-1 $kexbench" "slow1.02-1 $out/bin/kexbench-x1.02" "slow1.005-1 $out/bin/kexbench-x1.005"
  "portable-1 $out/bin/kexbench-portable" "slow2-1 $out/bin/kexbench-x2")
for i in $(seq 2 "$aa_rounds"); do jobs+=("aa-$i $kexbench"); done
for i in $(seq 2 "$calibration_rounds"); do jobs+=("slow1.02-$i $out/bin/kexbench-x1.02"); done
jobs+=("slow1-1 $out/bin/kexbench-x1")

# Runs one comparison into OUT/NAME on CPU (its messages in OUT/NAME.log); a failed one is moved
# to OUT/NAME.failed.
# compare.sh runs in the background so that a stopped worker can stop it (it then stops its
# sweeps).
compare_pid=
run_job() {
  local name=$1 exe_b=$2 cpu=$3 status=0 sides=()
  [ ! -e "$out/$name/runner.txt" ] || return 0
  rm -rf "$out/$name" "$out/$name.failed"
  echo "$program: $name on CPU $cpu ..." >&2
  sides=(--schedule lockstep "$kexbench" "$exe_b")
  [ "$exe_b" != none ] || sides=("$kexbench")
  KEXBENCH_REPORT=$report bash "$compare" --rounds 1 --cpus "$cpu" "${sides[@]}" "$out/$name" >"$out/$name.log" 2>&1 &
  compare_pid=$!
  wait "$compare_pid" || status=$?
  compare_pid=
  if ((status != 0)); then
    mv "$out/$name" "$out/$name.failed" 2>/dev/null || true
    echo "$program: $name failed with exit status $status (see $out/$name.log)" >&2
  fi
}

# Runs every CPUS-th job from the W-th on, one after the other.
worker() {
  local w=$1 j name exe_b
  trap '[ -z "$compare_pid" ] || kill "$compare_pid" 2>/dev/null; exit 143' TERM
  for ((j = w; j < ${#jobs[@]}; j += ${#cpus[@]})); do
    read -r name exe_b <<<"${jobs[j]}"
    run_job "$name" "$exe_b" "${cpus[w]}"
  done
}

workers=()
trap '[ ${#workers[@]} = 0 ] || kill "${workers[@]}" 2>/dev/null; wait; exit 130' INT TERM
for w in "${!cpus[@]}"; do
  worker "$w" &
  workers+=($!)
done
wait "${workers[@]}"
trap - INT TERM

failed=()
for job in "${jobs[@]}"; do
  read -r name _ <<<"$job"
  [ -e "$out/$name/runner.txt" ] || failed+=("$name")
done
((${#failed[@]} == 0)) || fail "comparisons that did not finish: ${failed[*]} (see their .log files in $out)"

# The report's JSON of a comparison, kept beside it, checked for the keys read here.
report_json() {
  local name=$1 missing
  "$report" --format json "$out/$name/a" "$out/$name/b" >"$out/$name/report.json" ||
    fail "$report --format json $out/$name/a $out/$name/b failed"
  missing=$(jq -r '[(["schema", "paired", "geomean_ratio", "geomean_ci", "geomean_significant",
      "geomean_counts", "derivation_ratio", "derivation_ratio_ci"][] as $key | select(has($key) | not) | $key),
    (["parties", "change_percent", "change_ci_percent", "significant"][] as $key
      | select((.comparison // [{}])[0] | has($key) | not) | "comparison[]." + $key)] | join(", ")' \
    "$out/$name/report.json")
  [ -z "$missing" ] || fail "$out/$name/report.json lacks $missing (this script reads schema 3)"
  [ "$(jq -r .paired "$out/$name/report.json")" = true ] ||
    fail "$out/$name: the report did not judge the sides by their pairs of runs (\"paired\": false)"
}
names=()
for job in "${jobs[@]}"; do
  read -r name exe_b <<<"$job"
  [ "$exe_b" = none ] || { report_json "$name" && names+=("$name"); }
done

j() { jq -r "$2" "$out/$1/report.json"; }
# The wall time of a comparison's sweeps, in seconds, from compare.sh's "sweeps done in" line.
sweep_seconds() {
  local line
  line=$(grep -o 'sweeps done in [0-9]* min [0-9]* s' "$out/$1.log") || fail "$out/$1.log: no 'sweeps done in' line"
  awk '{ print 60 * $4 + $6 }' <<<"$line"
}
pct() { awk -v r="$1" 'BEGIN { printf "%+.2f %%", 100 * (r - 1) }'; }
interval() { echo "$(pct "$(j "$1" "$2[0]")") .. $(pct "$(j "$1" "$2[1]")")"; }
yes_no() { if [ "$1" = 1 ] || [ "$1" = true ]; then echo yes; else echo no; fi; }

# The true change at x(1 + f) is 1 + f s, s being the share of X25519 in a run, which the x2
# round measures: its change is s. That share hardly differs between the counts (X25519 is
# nearly all of a run), but at x2 the estimates of a few counts break down (B's runs, twice as
# long, catch far more of the other processes on the CPU), so s is the median over the counts.
true_change() {
  local fraction=$1
  jq -r --argjson f "$fraction" '[.comparison[] | .change_percent | select(. != null)] | sort
    | if length == 0 then error("no changes") else (if length % 2 == 1 then .[length / 2 | floor]
      else (.[length / 2 - 1] + .[length / 2]) / 2 end) end | 1 + $f * . / 100' "$out/slow2-1/report.json" ||
    fail "$out/slow2-1/report.json: no per-count changes to find the share of X25519 from"
}

# A comparison's b ratio with its interval, to four decimals.
b_ratio() {
  j "$1" 'def r: if type == "number" then . * 10000 | round / 10000 | tostring else "none" end;
    "\(.derivation_ratio | r) (\(.derivation_ratio_ci // [null, null] | map(r) | join(" .. ")))"'
}
row() { printf '| %s | %s | %s | %s |\n' "$1" "$2" "$3" "$4"; }
echo "Lockstep goals measured $(date -u '+%Y-%m-%d %H:%M UTC') on CPUs ${cpus[*]}, from the comparisons in $out"
echo
echo "| goal | result | target | met |"
echo "|---|---|---|---|"

within=0
for i in $(seq "$aa_rounds"); do
  within=$((within + $(j "aa-$i" '(.geomean_ci // [0, 9]) | if .[0] >= 0.995 and .[1] <= 1.005 then 1 else 0 end')))
done
row "A/A, one round: geomean change" "$(pct "$(j aa-1 .geomean_ratio)") ($(interval aa-1 .geomean_ci))" "interval within ±0.5 %" \
  "$(yes_no "$(j aa-1 '(.geomean_ci // [0, 9]) | .[0] >= 0.995 and .[1] <= 1.005')")"
row "A/A, each of $aa_rounds rounds: geomean interval within ±0.5 %" "$within of $aa_rounds" "all" "$(yes_no $((within == aa_rounds)))"
marked=0 rows=0 geomeans=0
for i in $(seq "$aa_rounds"); do
  marked=$((marked + $(j "aa-$i" '[.comparison[] | select(.significant)] | length')))
  rows=$((rows + $(j "aa-$i" '.comparison | length')))
  geomeans=$((geomeans + $(j "aa-$i" 'if .geomean_significant then 1 else 0 end')))
done
row "A/A, $aa_rounds rounds: per-count rows marked" "$marked of $rows ($(awk -v m="$marked" -v r="$rows" 'BEGIN { printf "%.1f %%", r ? 100 * m / r : 0 }'))" \
  "at most 5 %" "$(yes_no $((rows > 0 && 100 * marked <= 5 * rows)))"
row "A/A, $aa_rounds rounds: geomean marked" "$geomeans of $aa_rounds" "none" "$(yes_no $((geomeans == 0)))"

slower=$(j slow1.02-1 '[.comparison[] | select(.parties >= 3 and .parties <= 20 and .significant and .change_percent > 0)] | length')
row "B x1.02, one round: counts 3..20 marked slower" "$slower of 18" "all 18" "$(yes_no $((slower == 18)))"
row "B x1.02, one round: b ratio" "$(b_ratio slow1.02-1)" \
  "interval contains 1.02" "$(yes_no "$(j slow1.02-1 '(.derivation_ratio_ci // [9, 9]) | .[0] <= 1.02 and 1.02 <= .[1]')")"
row "B with the shim at x1 (its own cost), one round: geomean change; b ratio" \
  "$(pct "$(j slow1-1 .geomean_ratio)") ($(interval slow1-1 .geomean_ci)); $(b_ratio slow1-1)" "(for reference)" "-"
row "B x2, one round: geomean change; b ratio" \
  "$(pct "$(j slow2-1 .geomean_ratio)") ($(interval slow2-1 .geomean_ci)); $(b_ratio slow2-1)" "(for reference)" "-"
row "B x1.005, one round: geomean" "$(pct "$(j slow1.005-1 .geomean_ratio)") ($(interval slow1.005-1 .geomean_ci)), $(j slow1.005-1 'if .geomean_significant and .geomean_ratio > 1 then "marked slower" else "not marked slower" end')" \
  "marked slower" "$(yes_no "$(j slow1.005-1 '.geomean_significant and .geomean_ratio > 1')")"

truth=$(true_change 0.02)
hits=0
for i in $(seq "$calibration_rounds"); do
  hits=$((hits + $(j "slow1.02-$i" "(.geomean_ci // [9, 9]) | if .[0] <= $truth and $truth <= .[1] then 1 else 0 end")))
done
row "B x1.02, $calibration_rounds rounds: geomean interval contains the true change ($(pct "$truth"), from the x2 round)" \
  "$hits of $calibration_rounds" "at least $(((8 * calibration_rounds + 9) / 10))" "$(yes_no $((10 * hits >= 8 * calibration_rounds)))"

judged=$(j portable-1 '[.comparison[] | select(.change_ci_percent != null and (.significant or ((.change_ci_percent[1] - .change_ci_percent[0]) / 2 < 1)))] | length')
counts=$(j portable-1 '.comparison | length')
row "AVX against portable, one round: counts judged (marked, or ~ narrower than ±1 %)" "$judged of $counts" "all" "$(yes_no $((counts > 0 && judged == counts)))"
row "AVX against portable, one round: b ratio" "$(b_ratio portable-1)" \
  "interval narrower than ±1 %" "$(yes_no "$(j portable-1 '.derivation_ratio_ci != null and (.derivation_ratio_ci[1] - .derivation_ratio_ci[0]) / 2 / .derivation_ratio < 0.01')")"

one_sweep=$(sweep_seconds sweep)
one_round=$(for i in $(seq "$aa_rounds"); do sweep_seconds "aa-$i"; done | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
row "Cost: one lockstep A/A round (median of $aa_rounds) against one ordinary sweep" \
  "$(awk -v r="$one_round" -v s="$one_sweep" 'BEGIN { printf "%.0f s against %.0f s: %.2f times", r, s, s ? r / s : 0 }')" "at most 2.2 times" \
  "$(yes_no "$(awk -v r="$one_round" -v s="$one_sweep" 'BEGIN { print (s > 0 && r <= 2.2 * s) ? 1 : 0 }')")"
echo
echo "Per comparison (geomean change and interval; b ratio and interval):"
for name in "${names[@]}"; do
  echo "- $name: geomean $(pct "$(j "$name" .geomean_ratio)") ($(interval "$name" .geomean_ci)); b ratio $(b_ratio "$name"); sweeps $(sweep_seconds "$name") s"
done
