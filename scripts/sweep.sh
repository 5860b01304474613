#!/usr/bin/env bash
# Sets up and builds, then runs the full sweep in ./results, pinned to one CPU: the cycle files
# 3.txt ... 20.txt, context.txt, summary.txt (a copy of the standard output), and the report of
# kexbench-report with its chart. KEXBENCH_CPU chooses the CPU (default: the last one this
# process may use); KEXBENCH_CRYPTO=auto|monocypher|sodium|openssl chooses the crypto library,
# PKG_CONFIG_PATH or CMAKE_PREFIX_PATH where to find a Monocypher installed under a prefix (see
# setup.sh). ./results is reused: each file is replaced as the new sweep writes it, so rename
# the folder first to keep a sweep (compare.sh, whose folders hold sweeps that belong together,
# refuses an existing OUT instead). An installed copy (cmake --install) builds nothing: it runs
# the installed kexbench, in ./results of the current folder.
set -euo pipefail
scripts=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=lib/cpus.sh
source "$scripts/lib/cpus.sh"
# shellcheck source=lib/programs.sh
source "$scripts/lib/programs.sh"

# A pinned process does not migrate between CPUs in the middle of a count. A CPU outside this
# process's affinity would make taskset fail after the build, or pin to a CPU the caller kept
# for something else: refuse it before anything is built.
if [ -n "${KEXBENCH_CPU:-}" ]; then
  if ! cpu_allowed "$KEXBENCH_CPU"; then
    echo "sweep.sh: KEXBENCH_CPU must be one CPU this process may use ($(allowed_cpus | paste -sd ' ')), not '$KEXBENCH_CPU'" >&2
    exit 2
  fi
  cpu=$((10#$KEXBENCH_CPU))
else
  cpu=$(allowed_cpus | tail -n 1)
fi

if ! kexbench_installed; then
  cd "$scripts/.."
  BUILD_TARGETS="kexbench kexbench-report" bash scripts/setup.sh
fi
kexbench=$(kexbench_program kexbench)
report=$(kexbench_program kexbench-report)
[ -x "$kexbench" ] || { echo "sweep.sh: $kexbench is not an executable" >&2 && exit 1; }

mkdir -p results
echo "sweep.sh: running kexbench pinned to CPU $cpu in $(pwd)/results" >&2
(cd results && exec taskset -c "$cpu" "$kexbench") | tee results/summary.txt
if [ -x "$report" ]; then
  echo
  # Run from here, so that the report's title and legend name the folder "results".
  "$report" results --svg results/chart.svg | tee results/report.txt
fi
