#!/usr/bin/env bash
# Counts the instructions of kexbench's stored windows under Valgrind's callgrind, for one build
# or two, and compares them with kexbench-report --unit instructions.
#
#   count-instructions.sh EXE_A EXE_B OUT   counts A into OUT/a, B into OUT/b, prints the report
#   count-instructions.sh EXE OUT           counts one build into OUT, prints its report
#
# Each folder receives <N>.instructions.txt (one count per run), counting.txt (tool, Valgrind
# version, runs), context.txt, callgrind's dumps (callgrind.out), kexbench's standard output
# (summary.txt) and callgrind's standard error (stderr.txt); the report also goes to
# OUT/report.txt. OUT must not exist yet or be an empty folder: results are never overwritten.
# The counts do not depend on the host's load: no CPU is chosen.
# Environment: KEXBENCH_REPORT names the kexbench-report to use (default: this repository's
# build/report/kexbench-report), KEXBENCH_COUNT_RUNS the runs per party count (default 10),
# KEXBENCH_CALLGRIND_COUNTS the kexbench-callgrind-counts to use (default: build/). Extra
# arguments for the report (--format json, --fail-if-slower P) go in KEXBENCH_REPORT_ARGS; the
# script exits with the report's status, so that --fail-if-slower can gate CI.
set -euo pipefail

program=count-instructions.sh

usage() {
  cat <<USAGE
Usage: $program [--quick] EXE_A EXE_B OUT
       $program [--quick] EXE OUT
Counts the instructions of every stored window of kexbench under valgrind --tool=callgrind
(kexbench --count-instructions), KEXBENCH_COUNT_RUNS runs per party count (default 10), and
reports them with kexbench-report --unit instructions (KEXBENCH_REPORT_ARGS adds arguments),
exiting with the report's status (3: --fail-if-slower found B slower).
OUT must not exist yet or be an empty folder: results are never overwritten.
--quick counts N = 3, 10 and 20 only, 3 runs each unless KEXBENCH_COUNT_RUNS says otherwise.
Environment: KEXBENCH_REPORT, the kexbench-report to run (default: build/report/kexbench-report);
KEXBENCH_CALLGRIND_COUNTS, the converter (default: build/kexbench-callgrind-counts).
USAGE
}

case ${1:-} in -h | --help) usage; exit 0 ;; esac
# --quick: the fewest counts and runs whose medians are still exact (only a count's first run
# differs from the rest; docs/studies/quick.md).
count_options=()
if [ "${1:-}" = --quick ]; then
  count_options=(--counts 3,10,20) KEXBENCH_COUNT_RUNS=${KEXBENCH_COUNT_RUNS:-3}
  shift
fi
if (($# != 2 && $# != 3)); then
  usage >&2
  exit 2
fi

out=${*: -1}
if [ -e "$out" ] && { [ ! -d "$out" ] || [ -n "$(ls -A "$out")" ]; }; then
  echo "$program: $out already exists and is not an empty folder; results are never overwritten" >&2
  echo >&2
  usage >&2
  exit 2
fi

if ! command -v valgrind >/dev/null 2>&1; then
  echo "$program: valgrind is not installed; install it with: sudo apt-get install valgrind" >&2
  exit 1
fi
runs=${KEXBENCH_COUNT_RUNS:-10}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]] || ((runs > 1000)); then
  echo "$program: KEXBENCH_COUNT_RUNS must be a whole number from 1 to 1000, not '$runs'" >&2
  exit 2
fi
# shellcheck source=lib/programs.sh
source "$(dirname "$0")/lib/programs.sh"
report=${KEXBENCH_REPORT:-$(kexbench_program kexbench-report)}
counts=${KEXBENCH_CALLGRIND_COUNTS:-$(kexbench_program kexbench-callgrind-counts)}
for tool in "$report" "$counts"; do
  if [ ! -x "$tool" ]; then
    echo "$program: $tool is not an executable; build it (bash scripts/setup.sh) or name it with KEXBENCH_REPORT / KEXBENCH_CALLGRIND_COUNTS" >&2
    exit 1
  fi
done
read -r -a report_args <<<"${KEXBENCH_REPORT_ARGS:-}"

# EXE DIR: one count of every window, then the files.
count_build() {
  local exe dir
  exe=$(realpath -- "$1")
  dir=$2
  if [ ! -x "$exe" ]; then
    echo "$program: $1 is not an executable" >&2
    return 1
  fi
  mkdir -p -- "$dir"
  dir=$(realpath -- "$dir")
  echo "$program: counting $exe into $dir ($runs runs per count)" >&2
  # Symbols bound at start-up, so that the first window does not pay for resolving them; children
  # traced, so that EXE may be a wrapper script that sets LD_PRELOAD and execs kexbench.
  if ! (cd "$dir" && LD_BIND_NOW=1 valgrind --tool=callgrind --trace-children=yes --combine-dumps=yes \
    --callgrind-out-file="$dir/callgrind.out" "$exe" --count-instructions --runs "$runs" "${count_options[@]}" \
    >"$dir/summary.txt" 2>"$dir/stderr.txt"); then
    echo "$program: kexbench under callgrind failed for $exe; its standard error ($dir/stderr.txt) ends:" >&2
    tail -n 5 "$dir/stderr.txt" >&2
    return 1
  fi
  # A converter that fails must stop the count: the report would read whatever files it left.
  if ! "$counts" "$dir/callgrind.out" "$dir"; then
    echo "$program: $counts could not turn $dir/callgrind.out into counts; nothing is reported" >&2
    return 1
  fi
}

if (($# == 3)); then
  count_build "$1" "$out/a"
  count_build "$2" "$out/b"
  folders=("$out/a" "$out/b")
else
  count_build "$1" "$out"
  folders=("$out")
fi

status=0
"$report" "${folders[@]}" --unit instructions "${report_args[@]}" >"$out/report.txt" || status=$?
cat "$out/report.txt"
exit "$status"
