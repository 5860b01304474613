#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks the installed tree: each program runs from
# bin and has its man page, the installed compare.sh finds the installed kexbench-report on its
# own, and a tree staged under DESTDIR finds its programs inside the staged tree.
#
#   install_test.sh CMAKE BUILD_DIR MAN_PAGES   (MAN_PAGES: ON when the build makes them)
set -euo pipefail
source "$(dirname "$0")/lib/checks.sh"
cmake=$1 build=$2 man_pages=$3
programs=(kexbench kexbench-report kexbench-x25519-clock)

# cmake --install rewrites the build's install_manifest.txt: put back the user's own.
manifest=$build/install_manifest.txt
if [ -f "$manifest" ]; then
  cp "$manifest" "$work/manifest"
  trap 'cp "$work/manifest" "$manifest"; rm -rf "$work"' EXIT
else
  trap 'rm -f "$manifest"; rm -rf "$work"' EXIT
fi

case_name=install
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/out" 2>&1 || fail "cmake --install: $(cat "$work/out")"
for program in "${programs[@]}"; do
  "$prefix/bin/$program" --help >"$work/help" 2>&1 || fail "$program --help exited $?: $(cat "$work/help")"
  expect_in "$work/help" "Usage: $program" "$program --help"
done

case_name="man pages"
if [ "$man_pages" = ON ]; then
  for program in "${programs[@]}"; do
    page=$prefix/share/man/man1/$program.1
    [ -f "$page" ] || { fail "no $page: $(ls -R "$prefix/share")" && continue; }
    # help2man's title, NAME line and one option of each program's --help.
    expect_in "$page" ".TH ${program^^} \"1\"" "title"
    expect_in "$page" "$program \\- " "NAME"
  done
  expect_in "$prefix/share/man/man1/kexbench-report.1" '\-\-fail\-if\-slower' "an option"
  expect_in "$prefix/share/man/man1/kexbench.1" '\-\-take\-turns' "an option"
  expect_in "$prefix/share/man/man1/kexbench-x25519-clock.1" 'repetitions R' "an option"
else
  echo "skipped: the man pages (this build has KEXBENCH_MAN_PAGES off or no help2man)"
fi

# The installed compare.sh with one stand-in kexbench: the sweep and its report by the installed
# kexbench-report, found without KEXBENCH_REPORT.
case_name="installed compare.sh"
cat >"$work/kexbench" <<'STANDIN'
#!/usr/bin/env bash
awk 'BEGIN { for (n = 3; n <= 20; n++) { line = ""
  for (i = 0; i < 20; i++) line = line (80000 * n + 100000 * n * (n - 1) + i) ","
  print line > (n ".txt") } }'
echo "stand-in summary"
STANDIN
chmod +x "$work/kexbench"
status=0
env -u KEXBENCH_REPORT bash "$prefix/share/kexbench/compare.sh" --rounds 1 "$work/kexbench" "$work/one" \
  >"$work/report" 2>"$work/err" || status=$?
((status == 0)) || fail "exit status $status: $(cat "$work/err")"
expect_in "$work/report" "one derivation (b):           100.0k cycles" "the report"
[ -s "$work/one/chart.svg" ] || fail "no chart"
# The converter count-instructions.sh runs, where the installed scripts look for it.
(
  source "$prefix/share/kexbench/lib/programs.sh"
  for program in kexbench kexbench-report kexbench-x25519-clock; do
    [ "$(kexbench_program "$program")" = "$prefix/bin/$program" ] || fail "$program: $(kexbench_program "$program")"
  done
  counts=$(kexbench_program kexbench-callgrind-counts)
  [ "$counts" = "$prefix/libexec/kexbench/kexbench-callgrind-counts" ] && [ -x "$counts" ] ||
    fail "kexbench-callgrind-counts: $counts"
  ((failures == 0))
) || failures=$((failures + 1))

# Staged for packaging: the scripts name the programs relative to themselves, so the staged tree
# finds its own.
case_name=DESTDIR
DESTDIR=$work/stage "$cmake" --install "$build" --prefix /opt/kexbench >"$work/out" 2>&1 ||
  fail "cmake --install with DESTDIR: $(cat "$work/out")"
(
  source "$work/stage/opt/kexbench/share/kexbench/lib/programs.sh"
  report=$(kexbench_program kexbench-report)
  [ "$report" = "$work/stage/opt/kexbench/bin/kexbench-report" ] && [ -x "$report" ] ||
    fail "kexbench-report: $report"
  ((failures == 0))
) || failures=$((failures + 1))
[ ! -e /opt/kexbench ] || echo "note: /opt/kexbench exists on this machine; the staged install did not write there"

finish "the installed tree runs: programs, man pages, scripts"
