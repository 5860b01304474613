#!/usr/bin/env bash
# Measures what core cycles bring, on this machine: sweeps one after another pinned on given
# CPUs, each between two runs of kexbench-x25519-clock, then the goal figures of the report in
# counter ticks and in core cycles. Prints a markdown table.
#
#   check-core-cycles.sh measure OUT CPU SWEEPS   SWEEPS sweeps on CPU, in OUT/cpuCPU-1, -2, ...
#   check-core-cycles.sh analyse OUT              the figures over every OUT/cpu*-* sweep
#
# Figures, per CPU's sweeps (run one after another) and over all of them: the 10th and 90th
# percentiles of b_j / b_i - 1 over every ordered pair of sweeps i != j of one CPU, and of two
# disjoint sets of three; the between-sweep standard deviation of each count's log estimate
# (median and largest over the counts); and kexbench's b in core cycles (one crypto_key_exchange)
# against kexbench-x25519-clock's level (the 1st percentile of its one-call repetitions in core cycles, as the
# report scales a sweep to the 1st percentile of its one-call references), taken before and after the
# sweep (the lower of the two: a level can only read high); its medians and quiet repetitions
# beside.
# Environment: KEXBENCH (default: build/kexbench), KEXBENCH_CLOCK (build/kexbench-x25519-clock),
# KEXBENCH_REPORT (build/report/kexbench-report).
set -euo pipefail

program=check-core-cycles.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
kexbench=${KEXBENCH:-$repo/build/kexbench}
clock=${KEXBENCH_CLOCK:-$repo/build/kexbench-x25519-clock}
report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}

fail() {
  echo "$program: $1" >&2
  exit 1
}

usage() {
  echo "Usage: $program measure OUT CPU SWEEPS | $program analyse OUT" >&2
  exit 2
}

measure() {
  local out=$1 cpu=$2 count=$3 i folder
  [[ $cpu =~ ^[0-9]+$ ]] || fail "CPU must be a CPU number, not '$cpu'"
  [[ $count =~ ^[1-9][0-9]*$ ]] || fail "SWEEPS must be a positive integer, not '$count'"
  for tool in "$kexbench" "$clock"; do
    [ -x "$tool" ] || fail "$tool not found; build it (bash scripts/setup.sh) or name it in the environment"
  done
  for ((i = 1; i <= count; i++)); do
    folder=$out/cpu$cpu-$i
    mkdir -p "$folder" || fail "$folder: cannot create it"
    taskset -c "$cpu" "$clock" >"$folder/clock-before.txt" || fail "$clock failed on CPU $cpu"
    (cd "$folder" && taskset -c "$cpu" "$kexbench" >summary.txt 2>stderr.txt) ||
      fail "$kexbench failed in $folder (see $folder/stderr.txt)"
    taskset -c "$cpu" "$clock" >"$folder/clock-after.txt" || fail "$clock failed on CPU $cpu"
    echo "$program: $folder done" >&2
  done
}

# The report's JSON of a side in a unit; stops the script when the report fails.
report_json() {
  local unit=$1 side=$2 json
  json=$("$report" --format json --unit "$unit" "$side" 2>"$work/report-stderr") ||
    fail "$report --unit $unit $side failed: $(cat "$work/report-stderr")"
  echo "$json"
}

# One line per sweep: folder, b in the unit, then "N estimate" pairs.
sweep_figures() {
  local unit=$1 folder json
  shift
  for folder in "$@"; do
    json=$(report_json "$unit" "$folder")
    jq -r --arg f "$folder" '[$f, (.model.derivation // "null" | tostring),
      (.counts[] | "\(.parties) \(.estimate)")] | join(" ")' <<<"$json"
  done
}

# b of every set of three of the given sweeps, as "i j k b" lines (set folders under $work).
set_figures() {
  local unit=$1 group=$2 i j k n
  shift 2
  local sweeps=("$@")
  n=${#sweeps[@]}
  for ((i = 0; i < n; i++)); do
    for ((j = i + 1; j < n; j++)); do
      for ((k = j + 1; k < n; k++)); do
        local set=$work/$group-$i-$j-$k
        if [ ! -d "$set" ]; then
          mkdir -p "$set"
          ln -s "$(realpath "${sweeps[i]}")" "$set/1"
          ln -s "$(realpath "${sweeps[j]}")" "$set/2"
          ln -s "$(realpath "${sweeps[k]}")" "$set/3"
        fi
        echo "$i $j $k $(report_json "$unit" "$set" | jq -r '.model.derivation // "null"')"
      done
    done
  done
}

# From "folder b N est N est ..." lines: pair percentiles of b and the per-count spread.
spread_figures() {
  awk '
    function pct(a, n, p,   k, f, x) { k = (n - 1) * p / 100; f = int(k); x = a[f] + (a[f + (f + 1 < n)] - a[f]) * (k - f); return x > -0.005 && x < 0.005 ? 0 : x }
    function sort(a, n,   i, j, t) { for (i = 1; i < n; i++) for (j = i; j > 0 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
    { b[NR - 1] = $2; for (i = 3; i < NF; i += 2) { est[$i, NR - 1] = log($(i + 1)); counts[$i] = 1 } }
    END {
      n = NR; m = 0
      for (i = 0; i < n; i++) for (j = 0; j < n; j++) if (i != j) r[m++] = 100 * (b[j] / b[i] - 1)
      sort(r, m)
      c = 0
      for (N in counts) {
        s = 0; for (i = 0; i < n; i++) s += est[N, i]; mean = s / n
        v = 0; for (i = 0; i < n; i++) v += (est[N, i] - mean) ^ 2
        sd[c++] = 100 * sqrt(v / (n - 1))
      }
      sort(sd, c)
      printf "%+.2f %+.2f %.2f %.2f\n", pct(r, m, 10), pct(r, m, 90), pct(sd, c, 50), sd[c - 1]
    }'
}

# From "i j k b" lines: percentiles of b(B) / b(A) - 1 over disjoint sets A, B.
set_spread() {
  awk '
    function pct(a, n, p,   k, f, x) { k = (n - 1) * p / 100; f = int(k); x = a[f] + (a[f + (f + 1 < n)] - a[f]) * (k - f); return x > -0.005 && x < 0.005 ? 0 : x }
    { s[NR - 1] = $1 " " $2 " " $3; b[NR - 1] = $4 }
    END {
      m = 0
      for (x = 0; x < NR; x++) for (y = 0; y < NR; y++) {
        if (x == y) continue
        split(s[x], p); split(s[y], q); shared = 0
        for (u = 1; u <= 3; u++) for (v = 1; v <= 3; v++) if (p[u] == q[v]) shared = 1
        if (!shared) r[m++] = 100 * (b[y] / b[x] - 1)
      }
      for (i = 1; i < m; i++) for (j = i; j > 0 && r[j - 1] > r[j]; j--) { t = r[j]; r[j] = r[j - 1]; r[j - 1] = t }
      if (m == 0) print "-"; else printf "%+.2f %+.2f\n", pct(r, m, 10), pct(r, m, 90)
    }'
}

analyse() {
  local out=$1 cpu unit folder
  command -v jq >/dev/null || bash "$repo/scripts/install-packages.sh" jq >&2 ||
    fail "jq is needed and could not be installed"
  [ -x "$report" ] || fail "kexbench-report not found at $report"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  local cpus
  cpus=$(find "$out" -maxdepth 1 -type d -name 'cpu*-*' -printf '%f\n' | sed 's/^cpu\([0-9]*\)-.*/\1/' | sort -un)
  [ -n "$cpus" ] || fail "$out: no sweep folders named cpuN-K"
  echo "| sweeps | unit | b, one vs one: p10, p90 | b, three vs three: p10, p90 | count sd: median, largest |"
  echo "| --- | --- | ---: | ---: | ---: |"
  for cpu in $cpus all; do
    local sweeps=()
    if [ "$cpu" = all ]; then
      mapfile -t sweeps < <(find "$out" -maxdepth 1 -type d -name 'cpu*-*' | sort -V)
    else
      mapfile -t sweeps < <(find "$out" -maxdepth 1 -type d -name "cpu$cpu-*" | sort -V)
    fi
    for unit in cycles core-cycles; do
      sweep_figures "$unit" "${sweeps[@]}" >"$work/figures"
      read -r lo hi sd_median sd_max < <(spread_figures <"$work/figures")
      local sets="-"
      if [ "$cpu" != all ] && ((${#sweeps[@]} >= 6)); then
        set_figures "$unit" "$cpu" "${sweeps[@]}" >"$work/sets"
        sets=$(set_spread <"$work/sets")
      fi
      read -r set_lo set_hi <<<"$sets"
      [ "$sets" = "-" ] || sets="$set_lo %, $set_hi %"
      local where="CPU $cpu"
      [ "$cpu" != all ] || where="all CPUs"
      echo "| ${#sweeps[@]} on $where | $unit | $lo %, $hi % | $sets | $sd_median %, $sd_max % |"
    done
  done
  echo
  echo "| sweep | b (core cycles) | x25519-clock level before, after | b / the lower - 1 | x25519-clock median before, after | quiet repetitions before, after | core GHz (sweep median) |"
  echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
  while read -r folder; do
    [ -f "$folder/clock-before.txt" ] && [ -f "$folder/clock-after.txt" ] || continue
    local json b hz
    json=$(report_json core-cycles "$folder")
    b=$(jq -r '.model.derivation' <<<"$json")
    hz=$(jq -r '[.counts[].core_hz] | sort | .[length / 2 | floor] / 1e9' <<<"$json")
    # The tool's level is the figure comparable with b; files of an older tool without it show
    # "-" there.
    awk -v f="$(basename "$folder")" -v b="$b" -v hz="$hz" '
      FNR == 1 { side++ }
      /^crypto_key_exchange:/ { median[side] = $2 }
      /^crypto_key_exchange_level:/ { level[side] = $2 }
      /^quiet_repetitions:/ { quiet[side] = $2 "/" $4 }
      END {
        if (level[1] != "" && level[2] != "") {
          d = 100 * (b / (level[1] < level[2] ? level[1] : level[2]) - 1); if (d > -0.005 && d < 0.005) d = 0
          low = sprintf("%d, %d", level[1], level[2]); diff = sprintf("%+.2f %%", d)
        } else { low = "-"; diff = "-" }
        q = quiet[1] != "" && quiet[2] != "" ? quiet[1] ", " quiet[2] : "-"
        printf "| %s | %.0f | %s | %s | %d, %d | %s | %.3f |\n", f, b, low, diff, median[1], median[2], q, hz
      }' "$folder/clock-before.txt" "$folder/clock-after.txt"
  done < <(find "$out" -maxdepth 1 -type d -name 'cpu*-*' | sort -V)
}

(($# >= 1)) || usage
case $1 in
  measure) (($# == 4)) || usage; measure "$2" "$3" "$4" ;;
  analyse) (($# == 2)) || usage; analyse "$2" ;;
  *) usage ;;
esac
