#!/usr/bin/env bash
# Checks rank.sh in a copy of the repository whose set-up, compare.sh and kexbench-report are
# stand-ins: which builds it makes and how (backend, folder, Monocypher's prefix), the ring it
# runs (labels and executables in order, options passed on), what the report is given and where
# its outputs land, and that a failed build or a usage error stops it before anything runs.
set -euo pipefail
scripts=$(cd "$(dirname "$0")/.." && pwd)
source "$(dirname "$0")/lib/checks.sh"

repo=$work/repo
mkdir -p "$repo/scripts" "$work/opt/mono-4.0.2-O3"
cp "$scripts/rank.sh" "$repo/scripts/"
log=$work/log
# The set-up makes stand-in programs in its build folder and says how it was asked.
cat >"$repo/scripts/setup.sh" <<EOF
echo "setup \$KEXBENCH_CRYPTO \$BUILD_DIR [\$BUILD_TARGETS] \${PKG_CONFIG_PATH:-}" >>"$log"
[ "\$KEXBENCH_CRYPTO" != "\${FAILING_BACKEND:-}" ] || { echo "stand-in build failed" >&2; exit 1; }
mkdir -p "\$BUILD_DIR/report"
for exe in kexbench kexbench-portable report/kexbench-report; do
  printf '#!/usr/bin/env bash\necho "report \$*" >>"$log"\necho "ranked"\n' >"\$BUILD_DIR/\$exe"
  chmod +x "\$BUILD_DIR/\$exe"
done
EOF
cat >"$repo/scripts/compare.sh" <<EOF
echo "compare \$*" >>"$log"
# As compare.sh does, the report it is given must be a file it can run.
[ -x "\$KEXBENCH_REPORT" ] || { echo "compare: no report program at \$KEXBENCH_REPORT" >&2; exit 1; }
echo "compare's report: \$("\$KEXBENCH_REPORT" && echo makes nothing)" >>"$log"
out=\${@: -1}
mkdir -p "\$out"
EOF

run_rank() { (cd "$work" && bash "$repo/scripts/rank.sh" "$@") >"$work/stdout" 2>"$work/stderr"; }

case_name=three_backends_and_a_monocypher
: >"$log"
run_rank --cpus 3 --counts 3,10 --runs 20 --at 50,100 --monocypher "$work/opt/mono-4.0.2-O3" out ||
  fail "exit status $?: $(cat "$work/stderr")"
mapfile -t setups < <(grep '^setup ' "$log")
expect "${setups[0]}" "setup sodium build [kexbench kexbench-portable kexbench-report] " "the default build"
expect "${setups[1]}" "setup openssl build-openssl [kexbench] " "the OpenSSL build"
expect "${setups[2]}" "setup monocypher build-monocypher-mono-4.0.2-o3 [kexbench] $work/opt/mono-4.0.2-O3/lib/pkgconfig" \
  "Monocypher's build, from its prefix, its label in lower case"
expect "$(grep -c '^compare ' "$log")" 1 "one ring"
expect "$(grep '^compare ' "$log")" \
  "compare --schedule ring --labels sodium-avx,sodium-portable,openssl,monocypher-mono-4.0.2-o3 --cpus 3 --counts 3,10 --rounds 4 --runs 20 $repo/build/kexbench $repo/build/kexbench-portable $repo/build-openssl/kexbench $repo/build-monocypher-mono-4.0.2-o3/kexbench out" \
  "the ring's labels, options and executables, in order"
expect "$(grep -c '^report ' "$log")" 2 "the ranked report made twice (text with the chart, and JSON), not by compare.sh too"
expect_in "$log" "compare's report: makes nothing" "compare.sh's own report is not made"
folders="out/sodium-avx out/sodium-portable out/openssl out/monocypher-mono-4.0.2-o3"
expect_in "$log" "report $folders --at 50,100 --svg out/rank.svg" "the chart's report"
expect_in "$log" "report $folders --at 50,100 --format json" "the JSON report"
expect "$(cat "$work/out/report.txt")" ranked "report.txt"
expect "$(cat "$work/out/rank.json")" ranked "rank.json"
expect "$(cat "$work/stdout")" ranked "the report on standard output"

case_name=rounds_and_runs_default_to_four_quarter_rounds
while IFS='|' read -r given passed; do
  : >"$log"
  rm -rf "$work/out"
  # shellcheck disable=SC2086
  run_rank $given out || fail "rank.sh $given: exit status $?: $(cat "$work/stderr")"
  expect_in "$log" "compare --schedule ring --labels sodium-avx,sodium-portable,openssl $passed $repo/build/kexbench " \
    "rank.sh $given"
done <<'CASES'
|--rounds 4 --runs 250
--rounds 1 --runs 1000|--rounds 1 --runs 1000
--runs 200|--rounds 4 --runs 200
--rounds 3 --cpus 5|--cpus 5 --rounds 3 --runs 250
CASES

case_name=a_failed_build_stops_before_the_ring
: >"$log"
status=0
FAILING_BACKEND=openssl run_rank out2 || status=$?
expect "$status" 1 "exit status"
expect_in "$work/stderr" "rank.sh: the OpenSSL build failed" "names the build"
! grep -q '^compare ' "$log" || fail "the ring ran after a failed build"

case_name=usage_errors
for arguments in "out" "--bogus out2" "--monocypher $work/nowhere out3" "a b"; do
  status=0
  # shellcheck disable=SC2086
  run_rank $arguments || status=$?
  expect "$status" 2 "rank.sh $arguments"
done
expect_in "$work/stderr" "Usage: rank.sh" "the usage"

finish "rank.sh: builds, ring and report as asked"
