#!/usr/bin/env bash
# Sets up and builds, then runs the full sweep in ./results: the cycle files 3.txt ... 20.txt,
# summary.txt (a copy of the standard output), and the report of kexbench-report with its chart.
# KEXBENCH_CRYPTO=auto|monocypher|sodium chooses the crypto library, PKG_CONFIG_PATH or
# CMAKE_PREFIX_PATH where to find a Monocypher installed under a prefix (see setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGETS="kexbench kexbench-report" bash scripts/setup.sh
mkdir -p results
cd results
../build/kexbench | tee summary.txt
if [ -x ../build/report/kexbench-report ]; then
  echo
  ../build/report/kexbench-report . --svg chart.svg | tee report.txt
fi
