#!/usr/bin/env bash
# How much of the stored window is harness rather than cryptography: for N = 3, 10 and 20, the
# median stored window of a fresh full sweep divided by N x (public key) + N x (N - 1) x (key
# exchange), the two costs taken from the microbenchmarks run just before and just after the
# sweep, on the same CPU and from the same build. Prints a markdown table.
# Environment: KEXBENCH_CPU picks the CPU to pin to (default: the last one), REPETITIONS the
# microbenchmark repetitions (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build-bench bash scripts/setup.sh -DKEXBENCH_BUILD_BENCHMARKS=ON >&2
build=$(pwd)/build-bench
cpu=${KEXBENCH_CPU:-$(($(nproc) - 1))}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Prints the median "cycles" of the public-key and the key-exchange benchmarks.
crypto_medians() {
  taskset -c "$cpu" "$build/kexbench-microbench" \
    --benchmark_filter='BM_x25519_public_key|BM_key_exchange' \
    --benchmark_repetitions="${REPETITIONS:-20}" --benchmark_report_aggregates_only=true \
    --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "\"cycles\"") column = i; next }
             /_public_key_median"/ { public_key = $column }
             /_key_exchange_median"/ { exchange = $column }
             END { if (!column || !public_key || !exchange) exit 1; print public_key, exchange }'
}

# Median (linear interpolation between closest ranks) of a cycle file.
file_median() {
  tr ',' '\n' <"$1" | sed '/^$/d' | sort -n |
    awk '{ v[NR] = $1 } END { h = (NR - 1) / 2 + 1; lo = int(h); print v[lo] + (h - lo) * (v[lo + 1] - v[lo]) }'
}

echo "microbenchmarks before the sweep (CPU $cpu)..." >&2
read -r public_before exchange_before < <(crypto_medians)
echo "full sweep..." >&2
(cd "$work" && taskset -c "$cpu" "$build/kexbench" >summary.txt 2>context.txt)
echo "microbenchmarks after the sweep..." >&2
read -r public_after exchange_after < <(crypto_medians)

public_key=$(awk -v a="$public_before" -v b="$public_after" 'BEGIN { print (a + b) / 2 }')
exchange=$(awk -v a="$exchange_before" -v b="$exchange_after" 'BEGIN { print (a + b) / 2 }')

grep -E '^(crypto|cpu|tsc):' "$work/context.txt"
printf 'public key: %.0f cycles (before %.0f, after %.0f); key exchange: %.0f cycles (before %.0f, after %.0f)\n\n' \
  "$public_key" "$public_before" "$public_after" "$exchange" "$exchange_before" "$exchange_after"
echo "| N | median stored window | N x public key + N(N-1) x key exchange | ratio |"
echo "|---:|---:|---:|---:|"
for n in 3 10 20; do
  median=$(file_median "$work/$n.txt")
  awk -v n="$n" -v m="$median" -v p="$public_key" -v x="$exchange" 'BEGIN {
    model = n * p + n * (n - 1) * x
    printf "| %d | %.0f | %.0f | %.4f |\n", n, m, model, m / model }'
done
