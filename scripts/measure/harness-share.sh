#!/usr/bin/env bash
# The harness's share of the measured run by instruction count, which, unlike cycles, does not
# depend on what else the machine is doing: callgrind counts the instructions of run_protocol
# (allocation and teardown included) and of the two crypto calls inside it, for N = 3, 10, 20.
# Kernel work of the /dev/urandom reads is not counted; BM_random_fill_32 gives its cycles.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-packages.sh valgrind >&2
BUILD_DIR=build-bench bash scripts/setup.sh -DKEXBENCH_BUILD_BENCHMARKS=ON >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "| N | run_protocol instructions | in crypto_x25519_public_key + crypto_key_exchange | harness share |"
echo "|---:|---:|---:|---:|"
for n in 3 10 20; do
  valgrind --tool=callgrind --callgrind-out-file="$work/$n.out" build-bench/kexbench-microbench \
    --benchmark_filter="BM_run_protocol/$n\$" --benchmark_min_time=0.01 >/dev/null 2>&1
  callgrind_annotate --inclusive=yes "$work/$n.out" | tr -d ',' |
    awk -v n="$n" '/:run_protocol\(/ { run = $1 }
                   /:crypto_key_exchange / { exchange = $1 }
                   /:crypto_x25519_public_key / { public_key = $1 }
                   END { crypto = exchange + public_key
                         printf "| %d | %d | %d | %.3f%% |\n", n, run, crypto, 100 * (run - crypto) / run }'
done
