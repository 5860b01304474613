#!/usr/bin/env bash
# Sets up and builds, then runs the full sweep in ./results: the cycle files 3.txt ... 20.txt and
# summary.txt (a copy of the standard output).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
mkdir -p results
cd results
../build/kexbench | tee summary.txt
