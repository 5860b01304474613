#!/usr/bin/env bash
# The real kexbench counted under real callgrind by scripts/count-instructions.sh, one run per
# count: every count's file, counting.txt and context.txt are written and the report reads them;
# outside Valgrind the mode is refused with the command that installs it, before anything is
# written, and the script refuses a bad run count or a machine without valgrind.
# Arguments: KEXBENCH KEXBENCH_REPORT KEXBENCH_CALLGRIND_COUNTS.
set -euo pipefail
kexbench=$1
export KEXBENCH_REPORT=$2 KEXBENCH_CALLGRIND_COUNTS=$3
repo=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

mkdir "$work/native"
status=0
(cd "$work/native" && "$kexbench" --count-instructions --runs 1) 2>"$work/native.err" || status=$?
[ "$status" = 1 ] || fail "outside Valgrind: exit status $status, not 1"
grep -q "apt-get install valgrind" "$work/native.err" || fail "outside Valgrind: no install command"
[ -z "$(ls -A "$work/native")" ] || fail "outside Valgrind: files written: $(ls "$work/native")"

# The script's own refusals: a run count out of range, and no valgrind on the PATH.
status=0
KEXBENCH_COUNT_RUNS=1001 bash "$repo/scripts/count-instructions.sh" "$kexbench" "$work/refused" \
  2>"$work/refused.err" || status=$?
[ "$status" = 2 ] || fail "KEXBENCH_COUNT_RUNS=1001: exit status $status, not 2"
status=0
mkdir "$work/bin"
for tool in bash dirname realpath; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
PATH=$work/bin bash "$repo/scripts/count-instructions.sh" "$kexbench" "$work/refused" \
  2>"$work/novalgrind.err" || status=$?
[ "$status" = 1 ] || fail "without valgrind: exit status $status, not 1"
grep -q "apt-get install valgrind" "$work/novalgrind.err" ||
  fail "without valgrind: $(cat "$work/novalgrind.err")"
[ ! -e "$work/refused" ] || fail "a refused count made its folder"

KEXBENCH_COUNT_RUNS=1 KEXBENCH_REPORT_ARGS="--format json" \
  bash "$repo/scripts/count-instructions.sh" "$kexbench" "$work/out" >"$work/report.json" ||
  fail "count-instructions.sh failed: $(cat "$work/report.json")"
for n in $(seq 3 20); do
  file="$work/out/$n.instructions.txt"
  [ "$(wc -l <"$file" 2>/dev/null)" = 1 ] || fail "$file: not one line"
done
grep -qx "runs: 1" "$work/out/counting.txt" || fail "counting.txt: $(cat "$work/out/counting.txt")"
grep -qx "tool: callgrind" "$work/out/counting.txt" || fail "counting.txt names no tool"
grep -q "^finished: " "$work/out/context.txt" || fail "context.txt has no finished line"
# The report reads the mode's context.txt as a sweep's, without a warning: its crypto is shown.
jq -e '.counting.crypto != null and .warnings == []' "$work/report.json" >/dev/null ||
  fail "the report did not read context.txt: $(jq -c '.counting, .warnings' "$work/report.json")"
# Key generation and derivation are each an X25519 call: a and b are both positive, and the
# model describes the counts closely (no harness work of its own in a window).
jq -e '.unit == "instructions" and .model.derivation > 100000 and
  .model.key_generation_per_party > 100000 and (.model.max_residual_percent | fabs) < 1 and
  (.counts | length) == 18' "$work/report.json" >/dev/null ||
  fail "report: $(head -c 600 "$work/report.json")"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "all passed"
