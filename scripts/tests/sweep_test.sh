#!/usr/bin/env bash
# Checks sweep.sh in a copy of the repository whose set-up, kexbench and kexbench-report are
# stand-ins: where the sweep runs and on which CPU, what the report is given (the results folder
# by its name, so that its title names it), and that a KEXBENCH_CPU outside this process's
# affinity is refused before anything is built or run.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/lib/checks.sh"

mkdir -p "$work/repo/scripts/lib" "$work/repo/build/report"
cp "$scripts/sweep.sh" "$work/repo/scripts/"
cp "$scripts/lib/cpus.sh" "$scripts/lib/programs.sh" "$work/repo/scripts/lib/"
log=$work/log
cat >"$work/repo/scripts/setup.sh" <<EOF
echo "setup \$BUILD_TARGETS" >>"$log"
EOF
cat >"$work/repo/build/kexbench" <<EOF
#!/usr/bin/env bash
echo "kexbench in \$(basename "\$PWD") on \$(awk '/^Cpus_allowed_list:/ { print \$2 }' /proc/self/status)" >>"$log"
echo "stand-in summary"
EOF
cat >"$work/repo/build/report/kexbench-report" <<EOF
#!/usr/bin/env bash
echo "report in \$(basename "\$PWD"): \$*" >>"$log"
echo "stand-in report"
EOF
chmod +x "$work/repo/build/kexbench" "$work/repo/build/report/kexbench-report"

mapfile -t allowed < <(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status | tr , '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')

# cpu_allowed matches whole CPU numbers, whatever this test's own affinity: with only 10 and 11
# allowed, 1, 0 and 110 are refused and 10, 11 and 011 accepted.
(
  source "$scripts/lib/cpus.sh"
  allowed_cpus() { printf '10\n11\n'; }
  for cpu in 1 0 110 101; do
    ! cpu_allowed "$cpu" || fail "cpu_allowed: CPU $cpu accepted where only 10 and 11 are allowed"
  done
  for cpu in 10 11 011; do
    cpu_allowed "$cpu" || fail "cpu_allowed: CPU $cpu refused where 10 and 11 are allowed"
  done
  ((failures == 0))
) || failures=$((failures + 1))

run() {
  case_name=$1
  shift
  : >"$log"
  rm -rf "$work/repo/results"
  status=0
  env "$@" bash "$work/repo/scripts/sweep.sh" >"$work/stdout" 2>"$work/stderr" || status=$?
}

while IFS='|' read -r name cpu_setting expected_cpu; do
  run "$name" ${cpu_setting:+"KEXBENCH_CPU=$cpu_setting"}
  expect "$status" 0 "exit status: $(cat "$work/stderr")"
  expect "$(cat "$log")" "setup kexbench kexbench-report
kexbench in results on $expected_cpu
report in repo: results --svg results/chart.svg" "what ran, where"
  expect "$(cat "$work/repo/results/summary.txt")" "stand-in summary" "summary.txt"
  expect "$(cat "$work/repo/results/report.txt")" "stand-in report" "report.txt"
done <<CASES
default CPU, the last allowed||${allowed[-1]}
KEXBENCH_CPU empty||${allowed[-1]}
KEXBENCH_CPU set|${allowed[0]}|${allowed[0]}
KEXBENCH_CPU with a leading zero|0${allowed[0]}|${allowed[0]}
CASES

while IFS='|' read -r name cpu_setting; do
  run "refuses $name" KEXBENCH_CPU="$cpu_setting"
  expect "$status" 2 "exit status"
  expect_in "$work/stderr" "sweep.sh: KEXBENCH_CPU must be one CPU this process may use (${allowed[*]}), not '$cpu_setting'" "message"
  expect "$(cat "$log")" "" "what ran"
  [ ! -e "$work/repo/results" ] || fail "the results folder was created"
done <<CASES
a CPU outside the affinity|99999
not a number|last
two CPUs|${allowed[0]},${allowed[0]}
CASES

# An affinity of several ranges: the CPU asked for sits in the first, so the lister still has
# ranges to print when the check has found it.
if ((${#allowed[@]} >= 4)); then
  mask="${allowed[0]},${allowed[2]},${allowed[3]}-${allowed[3]}"
  case_name="KEXBENCH_CPU in the first of several ranges ($mask)"
  : >"$log"
  rm -rf "$work/repo/results"
  status=0
  taskset -c "$mask" env KEXBENCH_CPU="${allowed[0]}" bash "$work/repo/scripts/sweep.sh" \
    >"$work/stdout" 2>"$work/stderr" || status=$?
  expect "$status" 0 "exit status: $(cat "$work/stderr")"
  expect_in "$log" "kexbench in results on ${allowed[0]}" "where it ran"
else
  echo "skipped: an affinity of several ranges needs 4 allowed CPUs, this process has ${#allowed[@]}"
fi

# An installed copy, whose lib/installed.sh names the programs' folder: nothing is set up or
# built, and the installed kexbench runs in ./results of the current folder.
case_name=installed
mkdir -p "$work/inst/share/kexbench/lib" "$work/inst/bin" "$work/here"
cp "$scripts/sweep.sh" "$work/inst/share/kexbench/"
cp "$scripts/lib/cpus.sh" "$scripts/lib/programs.sh" "$work/inst/share/kexbench/lib/"
printf "kexbench_bindir='../../bin'\nkexbench_libexecdir='../../libexec/kexbench'\n" \
  >"$work/inst/share/kexbench/lib/installed.sh"
cp "$work/repo/build/kexbench" "$work/repo/build/report/kexbench-report" "$work/inst/bin/"
: >"$log"
rm -rf "$work/repo/results"
status=0
(cd "$work/here" && KEXBENCH_CPU=${allowed[0]} bash "$work/inst/share/kexbench/sweep.sh") \
  >"$work/stdout" 2>"$work/stderr" || status=$?
expect "$status" 0 "exit status: $(cat "$work/stderr")"
expect "$(cat "$log")" "kexbench in results on ${allowed[0]}
report in here: results --svg results/chart.svg" "what ran, where"
expect "$(cat "$work/here/results/summary.txt")" "stand-in summary" "summary.txt"
[ ! -e "$work/inst/share/kexbench/results" ] && [ ! -e "$work/repo/results" ] ||
  fail "results written beside the script"

finish "all sweep.sh checks passed"
