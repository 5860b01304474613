#!/usr/bin/env bash
# Sets up and builds, then runs the full sweep in ./results: the cycle files 3.txt ... 20.txt,
# summary.txt (a copy of the standard output), and the report of kexbench-report with its chart.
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
