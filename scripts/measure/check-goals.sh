#!/usr/bin/env bash
# Checks kexbench-report's verdicts against known answers, from a folder of many sweeps of one
# build (one subfolder per sweep): comparisons of the build with itself (nothing should be marked
# changed), of the build with scaled copies of itself (the geomean should be marked slower, its
# interval should contain the factor), and how far the fitted derivation cost b of a set or of a
# single sweep strays from that of the others. Prints a markdown table.
#
#   check-goals.sh SWEEPS_DIR
#
# The two sides of a comparison never share a sweep; the comparisons themselves are random draws
# from the pool (the same draws for the same SEED). Scaled copies multiply every value of B by the
# factor, rounded to an integer. Needs jq (installed when missing) and a kexbench-report with JSON
# schema 2.
# Environment: KEXBENCH_REPORT (default: this repository's build/report/kexbench-report),
# COMPARISONS per check (default 50), SEED (default 1).
set -euo pipefail

program=check-goals.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}
comparisons=${COMPARISONS:-50}
seed=${SEED:-1}

fail() {
  echo "$program: $1" >&2
  exit 1
}

if (($# != 1)) || [[ $1 == -* ]]; then
  echo "Usage: $program SWEEPS_DIR   (a folder with one subfolder per sweep of one build)" >&2
  exit 2
fi
[[ $comparisons =~ ^[1-9][0-9]*$ ]] || fail "COMPARISONS must be a positive integer, not '$comparisons'"
[[ $seed =~ ^[0-9]+$ ]] || fail "SEED must be a non-negative integer, not '$seed'"
command -v jq >/dev/null || bash "$repo/scripts/install-packages.sh" jq >&2 ||
  fail "jq is needed and could not be installed"
[ -x "$report" ] || fail "kexbench-report not found at $report; build it with
  cmake --build build --target kexbench-report, or name one with KEXBENCH_REPORT"
[ -d "$1" ] || fail "$1: not a folder"

# The sweeps: subfolders that hold result files.
sweeps=()
for folder in "$1"/*/; do
  folder=${folder%/}
  compgen -G "$folder/[0-9]*.txt" >/dev/null && sweeps+=("$folder")
done
((${#sweeps[@]} >= 10)) ||
  fail "$1: found ${#sweeps[@]} sweep folder(s) holding <N>.txt files; five per side need at least 10"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Copies a sweep's result files into a folder, every value multiplied by a factor and rounded.
scale_sweep() {
  local from=$1 to=$2 factor=$3 file
  mkdir -p "$to"
  for file in "$from"/[0-9]*.txt; do
    awk -v RS=, -v ORS= -v factor="$factor" \
      'NF { printf "%.0f,", $1 * factor }' "$file" >"$to/$(basename "$file")" ||
      fail "$file: cannot write its scaled copy in $to"
  done
}

# A side made of the given sweeps, as a set folder (one subfolder per sweep) or, for one sweep,
# the sweep folder itself; prints its path. Hard links where the file system allows.
make_side() {
  local name=$1 factor=$2 index i=0 side from
  shift 2
  side=$work/sides/$name
  for index in "$@"; do
    i=$((i + 1))
    if [ "$factor" != 1 ]; then
      [ -d "$work/scaled/$factor/$index" ] || scale_sweep "${sweeps[index]}" "$work/scaled/$factor/$index" "$factor"
      from=$work/scaled/$factor/$index
    else
      from=${sweeps[index]}
    fi
    if (($# == 1)); then
      echo "$from"
      return
    fi
    mkdir -p "$side/$i"
    cp -l "$from"/[0-9]*.txt "$side/$i/" 2>/dev/null || cp "$from"/[0-9]*.txt "$side/$i/"
  done
  echo "$side"
}

# Prints COUNT lines of PICKS distinct random sweep indices each; STREAM gives each check its own
# draws.
draws() {
  awk -v pool="${#sweeps[@]}" -v count="$1" -v picks="$2" -v seed="$((seed * 100 + $3))" 'BEGIN {
    srand(seed)
    for (c = 0; c < count; c++) {
      for (i = 0; i < pool; i++) order[i] = i
      line = ""
      for (i = 0; i < picks; i++) {
        j = i + int(rand() * (pool - i)); t = order[i]; order[i] = order[j]; order[j] = t
        line = line (i ? " " : "") order[i]
      }
      print line
    }
  }'
}

# The report's JSON for the given sides, checked for the keys this script reads.
report_json() {
  local json missing
  json=$("$report" --format json "$@") || fail "$report --format json $*: failed (see its message above)"
  if (($# == 2)); then
    missing=$(jq -r '[(["schema", "geomean_ratio", "geomean_ci", "geomean_significant"][] as $key
        | select(has($key) | not) | $key),
      (["change_percent", "change_ci_percent", "significant"][] as $key
        | select((.comparison // [{}])[0] | has($key) | not) | "comparison[]." + $key)] | join(", ")' <<<"$json")
  else
    missing=$(jq -r '[(["schema"][] as $key | select(has($key) | not) | $key),
      (["derivation"][] as $key | select((.model // {}) | has($key) | not) | "model." + $key)]
      | join(", ")' <<<"$json")
  fi
  [ -z "$missing" ] || fail "$report --format json $*: the JSON lacks $missing (this script reads schema 2)"
  echo "$json"
}

# Runs one kind of comparison; writes per comparison "rows_marked rows geomean_marked ratio low
# high" to the file named after the kind.
compare_kind() {
  local kind=$1 stream=$2 per_side=$3 factor=$4 n=0 indices side_a side_b
  : >"$work/$kind.tsv"
  while read -ra indices; do
    n=$((n + 1))
    rm -rf "$work/sides"
    side_a=$(make_side a 1 "${indices[@]:0:per_side}")
    side_b=$(make_side b "$factor" "${indices[@]:per_side}")
    report_json "$side_a" "$side_b" | jq -r '[([.comparison[] | select(.significant)] | length),
        (.comparison | length), .geomean_significant, .geomean_ratio,
        (.geomean_ci // [null, null] | .[0], .[1])] | map(tostring) | join(" ")' >>"$work/$kind.tsv"
  done < <(draws "$comparisons" $((2 * per_side)) "$stream")
  echo "$kind: $n comparisons done" >&2
}

compare_kind aa1 1 1 1
compare_kind aa3 2 3 1
compare_kind power150 3 3 1.5
compare_kind power125 4 5 1.25
compare_kind calibration110 5 3 1.10

# b of every single sweep, and of random sets of three.
for sweep in "${sweeps[@]}"; do
  report_json "$sweep" | jq -r '.model.derivation // "null"'
done >"$work/b1.txt"
while read -ra indices; do
  rm -rf "$work/sides"
  report_json "$(make_side set 1 "${indices[@]}")" | jq -r '.model.derivation // "null"'
done < <(draws "$comparisons" 3 6) >"$work/b3.txt"

rows_marked() {
  awk '{ marked += $1; rows += $2 } END {
    printf "%.1f %% (%d of %d rows)|%s", rows ? 100 * marked / rows : 0, marked, rows,
      (rows && marked <= 0.05 * rows) ? "yes" : "no" }' "$work/$1.tsv"
}
geomean_marked() {
  awk '{ n++; if ($3 == "true") marked++ } END {
    printf "%d of %d|%s", marked, n, (marked <= 0.1 * n) ? "yes" : "no" }' "$work/$1.tsv"
}
marked_slower() {
  awk '{ n++; if ($3 == "true" && $4 > 1) slower++ } END {
    printf "%d of %d|%s", slower, n, (slower >= 0.9 * n) ? "yes" : "no" }' "$work/$1.tsv"
}
contains_factor() {
  awk -v factor="$2" '{ n++; if ($5 != "null" && $5 <= factor && factor <= $6) hit++ } END {
    printf "%d of %d (%.0f %%)|%s", hit, n, 100 * hit / n, (hit >= 0.85 * n) ? "yes" : "no" }' "$work/$1.tsv"
}
# 10th and 90th percentile (linear between closest ranks) of the deviation from the median.
spread_of_b() {
  grep -v null "$1" | sort -g | awk -v limit="$2" '{ v[NR] = $1 }
    function at(p,   h, lo) { h = (NR - 1) * p + 1; lo = int(h); return v[lo] + (h - lo) * (v[lo + 1] - v[lo]) }
    END {
      if (NR < 2) { printf "too few fitted models (%d)|no", NR; exit }
      median = at(0.5); low = 100 * (at(0.1) / median - 1); high = 100 * (at(0.9) / median - 1)
      printf "%+.1f %% to %+.1f %% around %.0f cycles|%s", low, high, median,
        (low >= -limit && high <= limit) ? "yes" : "no" }'
}
unfitted() { grep -c null "$1" || true; }

row() { printf '| %s | %s | %s | %s | %s |\n' "$1" "$2" "${3%|*}" "$4" "${3##*|}"; }
echo "Goals checked on ${#sweeps[@]} sweeps in $1 ($comparisons random draws per check, seed $seed)"
echo
echo "| check | draws | result | goal | met |"
echo "|---|---:|---|---|---|"
row "same build, 1 vs 1: rows marked changed" "$comparisons" "$(rows_marked aa1)" "at most 5 %"
row "same build, 1 vs 1: geomean marked" "$comparisons" "$(geomean_marked aa1)" "at most 1 in 10"
row "same build, 3 vs 3: rows marked changed" "$comparisons" "$(rows_marked aa3)" "at most 5 %"
row "same build, 3 vs 3: geomean marked" "$comparisons" "$(geomean_marked aa3)" "at most 1 in 10"
row "B x 1.5, 3 vs 3: geomean marked slower" "$comparisons" "$(marked_slower power150)" "at least 9 in 10"
row "B x 1.25, 5 vs 5: geomean marked slower" "$comparisons" "$(marked_slower power125)" "at least 9 in 10"
row "B x 1.10, 3 vs 3: geomean_ci contains 1.10" "$comparisons" "$(contains_factor calibration110 1.10)" "at least 85 %"
row "b from sets of 3 vs their median (p10 to p90)" "$comparisons" "$(spread_of_b "$work/b3.txt" 7)" "within ±7 %"
row "b from single sweeps vs their median (p10 to p90)" "${#sweeps[@]}" "$(spread_of_b "$work/b1.txt" 20)" "within ±20 %"
echo
echo "Models not fitted: $(unfitted "$work/b3.txt") of the sets of 3, $(unfitted "$work/b1.txt") of the single sweeps."
