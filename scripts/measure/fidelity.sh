#!/usr/bin/env bash
# How much of the stored window is harness rather than cryptography, for N = 3, 10 and 20: the
# stored windows of a fresh full sweep against N x (public key) + N x (N - 1) x (key exchange),
# the two costs taken from the microbenchmarks run just before and just after that sweep, pinned
# to the same CPU, from the same build. Three figures per round:
#   median:      median stored window / model from the median microbenchmark repetitions;
#   fastest:     fastest stored window / model from the fastest repetitions, the least disturbed
#                state of both sides;
#   interleaved: within the microbenchmark runs, median stored window of run_protocol / model,
#                the benchmarks randomly interleaved, so a drift of the machine's speed hits both.
# A shared machine's speed drifts from minute to minute, so the whole measurement is repeated and
# the median over the rounds is quoted with its range. Prints markdown.
# Environment: KEXBENCH_CPU picks the CPU to pin to (default: the last one), ROUNDS the number of
# sweeps (default 3), REPETITIONS the microbenchmark repetitions per run (default 20).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=build-bench bash scripts/setup.sh -DKEXBENCH_BUILD_BENCHMARKS=ON >&2
build=$(pwd)/build-bench
cpu=${KEXBENCH_CPU:-$(($(nproc) - 1))}
rounds=${ROUNDS:-3}
counts=(3 10 20)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Appends one line per repetition, "name cycles stored_cycles", to the given file. JSON, because
# the CSV writer insists that every benchmark reports the same counters.
microbenchmarks() {
  taskset -c "$cpu" "$build/kexbench-microbench" \
    --benchmark_filter='BM_x25519_public_key|BM_key_exchange|BM_run_protocol/(3|10|20)$' \
    --benchmark_repetitions="${REPETITIONS:-20}" --benchmark_enable_random_interleaving=true \
    --benchmark_format=json 2>/dev/null |
    awk '/"name":/ { name = $2; gsub(/[",]/, "", name); cycles = ""; stored = 0; aggregate = 0 }
         /"run_type": "aggregate"/ { aggregate = 1 }
         /"cycles":/ { cycles = $2; gsub(/,/, "", cycles) }
         /"stored_cycles":/ { stored = $2; gsub(/,/, "", stored) }
         /^    }/ { if (name != "" && !aggregate && cycles != "") print name, cycles, stored; name = "" }' >>"$1"
}

# Median (linear interpolation between closest ranks) and minimum of numbers, one per line.
median() {
  sort -g | awk '{ v[NR] = $1 } END { h = (NR - 1) / 2 + 1; lo = int(h); print v[lo] + (h - lo) * (v[lo + 1] - v[lo]) }'
}
# (awk rather than sort | head: head's early exit would fail the pipeline under pipefail.)
minimum() { awk 'NR == 1 || $1 + 0 < m + 0 { m = $1 } END { print m }'; }
maximum() { awk 'NR == 1 || $1 + 0 > m + 0 { m = $1 } END { print m }'; }
column_of() { awk -v name="$2" -v field="$3" '$1 == name { print $field }' "$1"; }

echo "| round | N | median stored window | model from medians | ratio: median | fastest stored window | model from fastest | ratio: fastest | ratio: interleaved |"
echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for round in $(seq "$rounds"); do
  echo "round $round of $rounds: microbenchmarks, full sweep, microbenchmarks (CPU $cpu)" >&2
  micro="$work/micro-$round.txt"
  microbenchmarks "$micro"
  mkdir -p "$work/$round"
  (cd "$work/$round" && taskset -c "$cpu" "$build/kexbench" >summary.txt 2>context.txt)
  microbenchmarks "$micro"

  public_median=$(column_of "$micro" BM_x25519_public_key 2 | median)
  exchange_median=$(column_of "$micro" BM_key_exchange 2 | median)
  public_fastest=$(column_of "$micro" BM_x25519_public_key 2 | minimum)
  exchange_fastest=$(column_of "$micro" BM_key_exchange 2 | minimum)
  echo "round $round: public key $public_median (fastest $public_fastest), key exchange $exchange_median (fastest $exchange_fastest) cycles" >&2
  for n in "${counts[@]}"; do
    values=$(tr ',' '\n' <"$work/$round/$n.txt" | sed '/^$/d')
    stored_median=$(median <<<"$values")
    stored_fastest=$(minimum <<<"$values")
    interleaved=$(column_of "$micro" "BM_run_protocol/$n" 3 | median)
    awk -v r="$round" -v n="$n" -v m="$stored_median" -v f="$stored_fastest" -v i="$interleaved" \
      -v pm="$public_median" -v xm="$exchange_median" -v pf="$public_fastest" -v xf="$exchange_fastest" 'BEGIN {
      model_median = n * pm + n * (n - 1) * xm
      model_fastest = n * pf + n * (n - 1) * xf
      printf "| %d | %d | %.0f | %.0f | %.4f | %.0f | %.0f | %.4f | %.4f |\n", r, n, m, model_median,
             m / model_median, f, model_fastest, f / model_fastest, i / model_median }' | tee -a "$work/rows"
  done
done

echo
grep -E '^(crypto|compiler|cpu|tsc):' "$work/1/context.txt"
echo
echo "| N | ratio: median | ratio: fastest | ratio: interleaved |"
echo "|---:|---:|---:|---:|"
for n in "${counts[@]}"; do
  row="| $n |"
  for field in 6 9 10; do
    ratios=$(awk -F'|' -v n="$n" -v f="$field" '$3 + 0 == n { print $f + 0 }' "$work/rows")
    row+=$(printf ' %.4f (%.4f to %.4f) |' "$(median <<<"$ratios")" "$(minimum <<<"$ratios")" \
      "$(maximum <<<"$ratios")")
  done
  echo "$row"
done
echo
echo "(each cell: median over $rounds rounds, then the lowest and highest round)"
