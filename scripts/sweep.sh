#!/usr/bin/env bash
# Sets up and builds, then runs the full sweep in ./results, pinned to one CPU: the cycle files
# 3.txt ... 20.txt, context.txt, summary.txt (a copy of the standard output), and the report of
# kexbench-report with its chart. KEXBENCH_CPU chooses the CPU (default: the last one this
# process may use); KEXBENCH_CRYPTO=auto|monocypher|sodium chooses the crypto library,
# PKG_CONFIG_PATH or CMAKE_PREFIX_PATH where to find a Monocypher installed under a prefix (see
# setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGETS="kexbench kexbench-report" bash scripts/setup.sh

# A pinned process does not migrate between CPUs in the middle of a count.
allowed=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
last_range=${allowed##*,}
cpu=${KEXBENCH_CPU:-${last_range##*-}}
if ! [[ $cpu =~ ^[0-9]+$ ]]; then
  echo "sweep.sh: KEXBENCH_CPU must be one CPU number, not '$cpu'" >&2
  exit 2
fi

mkdir -p results
cd results
echo "sweep.sh: running kexbench pinned to CPU $cpu in $(pwd)" >&2
taskset -c "$cpu" ../build/kexbench | tee summary.txt
if [ -x ../build/report/kexbench-report ]; then
  echo
  ../build/report/kexbench-report . --svg chart.svg | tee report.txt
fi
