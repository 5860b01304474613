#!/usr/bin/env bash
# Checks scripts/count-instructions.sh with stand-ins for valgrind, the converter and the report:
# it exits with the report's status (the CI gate), stops when the converter fails, runs callgrind
# with symbols bound at start-up, and refuses an output folder that holds anything, leaving it
# as it was.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../../.." && pwd)
source "$repo/scripts/tests/lib/checks.sh"
expect() { [ "$1" = "$2" ] || fail "$3: expected '$2', got '$1'"; }

log=$work/log
mkdir "$work/bin"
# valgrind: notes its environment and arguments, runs nothing, writes the dump file it is named.
cat >"$work/bin/valgrind" <<EOF
#!/usr/bin/env bash
echo "valgrind LD_BIND_NOW=\${LD_BIND_NOW-unset} \$*" >>"$log"
for argument; do
  case \$argument in --callgrind-out-file=*) echo "stand-in dumps" >"\${argument#*=}" ;; esac
done
EOF
cat >"$work/converter" <<EOF
#!/usr/bin/env bash
echo "converter \$*" >>"$log"
printf '100\n' >"\$2/3.instructions.txt"
exit \${CONVERTER_STATUS:-0}
EOF
cat >"$work/report" <<EOF
#!/usr/bin/env bash
echo "report \$*" >>"$log"
echo "stand-in report"
exit \${REPORT_STATUS:-0}
EOF
printf '#!/bin/sh\n' >"$work/kexbench"
chmod +x "$work/bin/valgrind" "$work/converter" "$work/report" "$work/kexbench"
export PATH="$work/bin:$PATH" KEXBENCH_REPORT=$work/report KEXBENCH_CALLGRIND_COUNTS=$work/converter

# OUT is the last argument; prints the exit status.
count() {
  local status=0
  : >"$log"
  bash "$repo/scripts/count-instructions.sh" "$@" >"$work/out.txt" 2>"$work/err.txt" || status=$?
  echo "$status"
}

# The report's status is the script's, so that --fail-if-slower (3) fails a CI job.
for report_status in 0 1 3; do
  case_name="report exits $report_status"
  expect "$(REPORT_STATUS=$report_status count "$work/kexbench" "$work/kexbench" \
    "$work/gate$report_status")" "$report_status" "exit status"
  expect_in "$work/out.txt" "stand-in report"
  expect_in "$work/gate$report_status/report.txt" "stand-in report"
  expect_in "$log" "report $work/gate$report_status/a $work/gate$report_status/b --unit instructions"
done

case_name="callgrind's run"
KEXBENCH_COUNT_RUNS=3 KEXBENCH_REPORT_ARGS="--fail-if-slower 0.05" \
  count "$work/kexbench" "$work/run" >/dev/null
# Bound at start-up, or the first window pays for resolving the symbols it calls first.
expect_in "$log" "valgrind LD_BIND_NOW=1 --tool=callgrind"
expect_in "$log" "$work/kexbench --count-instructions --runs 3"
expect_in "$log" "converter $work/run/callgrind.out $work/run"
expect_in "$log" "--unit instructions --fail-if-slower 0.05"

# A converter that fails leaves no counts to trust: nothing is reported.
case_name="converter fails"
status=$(CONVERTER_STATUS=1 count "$work/kexbench" "$work/kexbench" "$work/failed")
[ "$status" != 0 ] || fail "exit status 0"
grep -q "^report" "$log" && fail "the report ran: $(cat "$log")"
grep -q "converter $work/failed/b" "$log" && fail "B was counted after A's converter failed"
expect_in "$work/err.txt" "could not turn $work/failed/a/callgrind.out into counts"

# A folder that holds a timed sweep keeps it; so does a file; an empty folder is used.
mkdir "$work/sweep"
for file in context.txt summary.txt 3.txt; do echo "timed $file" >"$work/sweep/$file"; done
cp -r "$work/sweep" "$work/sweep.before"
echo "a file" >"$work/file"
for arguments in "$work/kexbench $work/sweep" "$work/kexbench $work/kexbench $work/sweep" \
  "$work/kexbench $work/file"; do
  case_name="count-instructions.sh $arguments"
  # shellcheck disable=SC2086 # the arguments are words without spaces
  expect "$(count $arguments)" 2 "exit status"
  expect_in "$work/err.txt" "already exists and is not an empty folder; results are never overwritten"
  [ ! -s "$log" ] || fail "ran: $(cat "$log")"
done
diff -r "$work/sweep.before" "$work/sweep" >/dev/null || fail "the timed sweep's folder changed"
expect "$(cat "$work/file")" "a file" "the file"
mkdir "$work/empty"
case_name="an empty folder"
expect "$(count "$work/kexbench" "$work/empty")" 0 "exit status"
expect_in "$log" "converter $work/empty/callgrind.out $work/empty"

finish "all passed"
