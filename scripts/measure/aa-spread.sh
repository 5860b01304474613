#!/usr/bin/env bash
# How far apart two sides of the same build come out, from compare.sh output folders of A/A runs
# (the same executable on both sides): the spread that any real difference has to stand out from.
# Per folder and party count, each side's estimate combines the 10th percentiles of its sweeps
# (the low end of a run series is the least disturbed cost) by their mean, or with --combine by
# their median or minimum; the change is B's estimate over A's, and the geomean change is the
# geometric mean of those ratios, minus one.
#
#   aa-spread.sh [--combine mean|median|min] OUT ...
#
# Prints each folder's geomean change and range of per-count changes, then over all folders: the
# standard deviation and 10th to 90th percentile of the geomean change, the standard deviation of
# the per-count changes, and how often a per-count change exceeds +-2, 5 and 10 %.
set -euo pipefail
program=aa-spread.sh

combine=mean
if [ "${1:-}" = --combine ]; then
  combine=${2:-}
  shift 2 || true
fi
if (($# == 0)) || [[ $1 == -* ]] || [[ ! $combine =~ ^(mean|median|min)$ ]]; then
  echo "Usage: $program [--combine mean|median|min] OUT ...   (output folders of compare.sh EXE EXE OUT)" >&2
  exit 2
fi

# The 10th percentile of one result file, linear between closest ranks.
p10() {
  tr , '\n' <"$1" | grep . | sort -n |
    awk '{ v[NR] = $1 } END { h = (NR - 1) * 0.1 + 1; lo = int(h); printf "%.1f\n", v[lo] + (h - lo) * (v[lo + 1] - v[lo]) }'
}

# Lines "folder side parties p10" for every sweep of every folder.
for out in "$@"; do
  for side in a b; do
    compgen -G "$out/$side/*/[0-9]*.txt" >/dev/null ||
      { echo "$program: $out/$side: no sweep folders with result files" >&2 && exit 1; }
    for file in "$out/$side"/*/[0-9]*.txt; do
      n=$(basename "$file" .txt)
      echo "$out $side $n $(p10 "$file")"
    done
  done
done | awk -v combine="$combine" '
  { k = ++count[$1, $2, $3]; value[$1, $2, $3, k] = $4; counts[$1, $3] = 1
    if (!($1 in seen)) { seen[$1] = 1; order[++folders] = $1 } }
  function estimate(folder, side, n,   m, i, v) {
    m = count[folder, side, n]
    for (i = 1; i <= m; i++) v[i] = value[folder, side, n, i]
    if (combine == "median") return percentile(v, m, 0.5)
    if (combine == "min") return percentile(v, m, 0)
    return average(v, m)
  }
  function average(values, n,   i, total) { for (i = 1; i <= n; i++) total += values[i]; return total / n }
  function percentile(values, n, p,   sorted, i, j, t, h, lo) {
    for (i = 1; i <= n; i++) sorted[i] = values[i]
    for (i = 2; i <= n; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) { t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
    h = (n - 1) * p + 1; lo = int(h)
    return lo >= n ? sorted[n] : sorted[lo] + (h - lo) * (sorted[lo + 1] - sorted[lo])
  }
  function sd(values, n,   i, mean, ss) {
    if (n < 2) return 0
    for (i = 1; i <= n; i++) mean += values[i] / n
    for (i = 1; i <= n; i++) ss += (values[i] - mean) ^ 2
    return sqrt(ss / (n - 1))
  }
  END {
    printf "%-40s %8s %18s\n", "folder", "geomean", "per-count changes"
    for (f = 1; f <= folders; f++) {
      folder = order[f]; logs = 0; k = 0; low = 1e9; high = -1e9
      for (key in counts) {
        split(key, part, SUBSEP)
        if (part[1] != folder) continue
        if (!count[folder, "a", part[2]] || !count[folder, "b", part[2]]) continue
        change = 100 * (estimate(folder, "b", part[2]) / estimate(folder, "a", part[2]) - 1)
        rows[++row_count] = change; k++; logs += log(1 + change / 100)
        if (change < low) low = change
        if (change > high) high = change
      }
      geomean[f] = 100 * (exp(logs / k) - 1)
      printf "%-40s %+7.2f%% %+8.2f%% to %+6.2f%%\n", folder, geomean[f], low, high
    }
    for (i = 1; i <= row_count; i++) {
      if (rows[i] > 2 || rows[i] < -2) beyond2++
      if (rows[i] > 5 || rows[i] < -5) beyond5++
      if (rows[i] > 10 || rows[i] < -10) beyond10++
    }
    printf "\nsides: %s of the sweeps\x27 10th percentiles\n", combine
    printf "%d comparisons; geomean change: sd %.2f %%, 10th to 90th percentile %+.2f %% to %+.2f %%\n",
      folders, sd(geomean, folders), percentile(geomean, folders, 0.1), percentile(geomean, folders, 0.9)
    printf "%d per-count changes: sd %.2f %%; beyond +-2 %%: %.0f %%, +-5 %%: %.0f %%, +-10 %%: %.0f %%\n",
      row_count, sd(rows, row_count), 100 * beyond2 / row_count, 100 * beyond5 / row_count, 100 * beyond10 / row_count
  }'
