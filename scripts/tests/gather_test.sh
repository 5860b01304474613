#!/usr/bin/env bash
# Checks gather.sh against a stand-in kexbench-report that records how it was called: the build
# folders it finds in artifact-shaped folders (and only those), in name order whatever order they
# were made in, the machine names (artifacts of one machine joined), the four forms and the chart
# in OUT, and the refusals: nothing to gather, an OUT that exists, a report that fails.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/lib/checks.sh"

# A copy of the scripts whose build holds the stand-in, so the default report is the one found.
repo=$work/repo
mkdir -p "$repo/scripts/lib" "$repo/build/report"
cp "$scripts/gather.sh" "$repo/scripts/"
cp "$scripts/lib/programs.sh" "$repo/scripts/lib/"
log=$work/log
standin=$repo/build/report/kexbench-report
cat >"$standin" <<EOF
#!/usr/bin/env bash
echo "report \$*" >>"$log"
form=text
while [ \$# -gt 0 ]; do
  case \$1 in
    --format) form=\$2 && shift ;;
    --svg) echo "<svg/>" >"\$2" && shift ;;
  esac
  shift
done
[ "\$form" != "\${FAILING_FORM:-}" ] || { echo "stand-in: \$form refused" >&2; exit 1; }
echo "warned in \$form" >&2
echo "table in \$form"
EOF
chmod +x "$standin"

# sweep ARTIFACT/LABEL/ROUND CPU [FEATURES]: a sweep folder whose context.txt names its machine.
sweep() {
  mkdir -p "$work/$1"
  printf 'kexbench: 0.1.0\ncpu: %s\n' "$2" >"$work/$1/context.txt"
  [ -z "${3:-}" ] || echo "cpu_features: $3" >>"$work/$1/context.txt"
  echo "runs" >"$work/$1/3.txt"
}
# A rank.sh OUT's own files beside its build folders, which are not builds.
rank_files() { for file in runner.txt report.txt rank.json rank.svg; do echo x >"$work/$1/$file"; done; }

run_gather() { (cd "$work" && bash "$repo/scripts/gather.sh" "$@") >"$work/stdout" 2>"$work/stderr"; }

case_name=three_machines_in_name_order
# Made out of name order; zen4 has a folder with no sweeps, and an older sweep without features.
sweep fleet/zen4/sodium-avx/1 "AMD EPYC 9654" "adx avx avx2 avx512f bmi2"
sweep fleet/zen4/openssl/1 "AMD EPYC 9654" "adx avx avx2 avx512f bmi2"
mkdir -p "$work/fleet/zen4/notes"
rank_files fleet/zen4
sweep fleet/hosted/sodium-avx/2 "AMD EPYC 7763"
sweep fleet/hosted/sodium-avx/1 "AMD EPYC 7763"
sweep fleet/hosted/monocypher-o3/1 "AMD EPYC 7763"
rank_files fleet/hosted
sweep fleet/laptop/sodium-avx/1 "Intel Core i7-1165G7" "adx avx avx2 bmi2"
: >"$log"
run_gather fleet table || fail "exit status $?: $(cat "$work/stderr")"
folders="fleet/hosted/monocypher-o3 fleet/hosted/sodium-avx fleet/laptop/sodium-avx fleet/zen4/openssl fleet/zen4/sodium-avx"
names="--machine-names hosted,laptop,zen4"
mapfile -t calls <"$log"
expect "${#calls[@]}" 4 "one report run per form"
expect "${calls[0]:-}" "report $folders $names --svg table/machines.svg" "the text and the chart"
expect "${calls[1]:-}" "report $folders $names --format markdown" "markdown"
expect "${calls[2]:-}" "report $folders $names --format json" "JSON"
expect "${calls[3]:-}" "report $folders $names --format bmf" "BMF"
for pair in "machines.txt:text" "machines.md:markdown" "machines.json:json" "machines.bmf.json:bmf"; do
  expect "$(cat "$work/table/${pair%%:*}" 2>&1)" "table in ${pair#*:}" "${pair%%:*}"
done
expect "$(cat "$work/table/machines.svg" 2>&1)" "<svg/>" "the chart"
expect "$(ls -A "$work/table" | tr '\n' ' ')" "machines.bmf.json machines.json machines.md machines.svg machines.txt " \
  "OUT holds the five files and nothing else"
expect "$(cat "$work/stdout")" "table in text" "the table on standard output"
expect "$(grep -c '^warned' "$work/stderr")" 1 "the report's warnings, shown once"
expect_in "$work/stderr" "gather.sh: 5 build folder(s) of 3 machine(s) (hosted,laptop,zen4) in table"

case_name=artifacts_of_one_machine_share_a_column
# The same rank.sh folder copied as two artifacts (the dry run), then a third machine between
# them in name order: the copies make one machine, named after both, at its first place.
sweep copies/a-copy/sodium-avx/1 "AMD EPYC" "adx avx avx2 bmi2"
sweep copies/b-other/sodium-avx/1 "Intel Xeon" "avx avx2"
sweep copies/c-copy/sodium-avx/1 "AMD EPYC" "adx avx avx2 bmi2"
# Older sweeps of that CPU without the key are another machine as far as the report can tell.
sweep copies/d-old/sodium-avx/1 "AMD EPYC"
: >"$log"
run_gather copies table2 || fail "exit status $?: $(cat "$work/stderr")"
expect "$(head -n 1 "$log")" \
  "report copies/a-copy/sodium-avx copies/b-other/sodium-avx copies/c-copy/sodium-avx copies/d-old/sodium-avx --machine-names a-copy+c-copy,b-other,d-old --svg table2/machines.svg" \
  "the copies' column"

case_name=refusals
mkdir -p "$work/empty" "$work/no-builds/runner-only/sodium-avx/1" "$work/existing"
rank_files no-builds/runner-only
echo kept >"$work/existing/machines.txt"
sweep comma/a,b/sodium-avx/1 "AMD EPYC"
mkdir -p "$work/packed/lab"
echo tar >"$work/packed/lab/rank.tar"
# arguments | expected status | expected message
while IFS='|' read -r arguments status message; do
  : >"$log"
  got=0
  # shellcheck disable=SC2086
  run_gather $arguments || got=$?
  expect "$got" "$status" "gather.sh $arguments: exit status"
  expect_in "$work/stderr" "$message" "gather.sh $arguments"
  [ -s "$log" ] && fail "gather.sh $arguments: the report ran"
  # The OUT asked for (the last of two or more arguments) is never made.
  out_arg=${arguments##* }
  [[ $arguments != *" "* ]] || [ "$out_arg" = existing ] || [ ! -e "$work/$out_arg" ] ||
    fail "gather.sh $arguments: made $out_arg"
done <<'EOF'
|2|Usage: gather.sh ARTIFACTS OUT
fleet|2|expected ARTIFACTS and OUT, got 1 argument(s)
--quiet fleet out1|2|unknown option '--quiet'
nowhere out2|2|nowhere: no such folder
fleet existing|2|existing already exists; results are never overwritten
empty out3|1|empty holds no artifact folder
no-builds out4|1|no-builds/runner-only holds no build folder
comma out5|1|an artifact's name cannot hold a comma
packed out8|1|packed/lab holds rank.tar, packed: unpack it first
EOF
expect "$(cat "$work/existing/machines.txt")" kept "an existing OUT is left as it was"

case_name=a_failed_form_is_named
: >"$log"
got=0
FAILING_FORM=json run_gather fleet out6 || got=$?
expect "$got" 1 "exit status"
expect_in "$work/stderr" "stand-in: json refused" "the report's own message"
expect_in "$work/stderr" "the report's machines.json failed on the 5 build folder(s) of fleet"
got=0
KEXBENCH_REPORT=$work/no-report run_gather fleet out7 || got=$?
expect "$got" 1 "a missing report: exit status"
expect_in "$work/stderr" "kexbench-report not found at $work/no-report"

finish "gather.sh: build folders, machine names and forms as asked"
