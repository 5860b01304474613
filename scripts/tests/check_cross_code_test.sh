#!/usr/bin/env bash
# Checks check-cross-code.sh with stand-ins for kexbench, kexbench-x25519-clock, the runner and the
# report: executables named by relative paths and by a command name still run after the solo
# step's change of folder, each schedule runs one round, a second call runs nothing again, and an
# executable that is missing or not executable is refused before anything runs.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/measure/check-cross-code.sh
source "$(dirname "$0")/lib/checks.sh"
source "$(dirname "$0")/../lib/cpus.sh"
# awk reads every line: head would close the pipe early, and with pipefail the writer's
# SIGPIPE fails this line whenever the CPU list outruns it.
cpu=$(allowed_cpus | awk 'NR == 1')
export LOG=$work/log

mkdir -p "$work/bin" "$work/tools" "$work/here"
# kexbench: where it ran; its sweep finishes, so that a second call keeps it.
for side in a b; do
  cat >"$work/bin/kexbench-$side" <<'STANDIN'
#!/usr/bin/env bash
echo "$(basename "$0") in $(basename "$PWD")" >>"$LOG"
echo "finished: now" >context.txt
echo "summary"
STANDIN
done
# The clock's three levels per side are 101000, 102000, 100000 (A) and 120000 more (B).
for side in a b; do
  extra=0 && [ $side = b ] && extra=120000
  cat >"$work/tools/clock-$side" <<STANDIN
#!/usr/bin/env bash
echo "clock-$side" >>"\$LOG"
calls=\$(grep -c '^clock-$side\$' "\$LOG")
echo "crypto_key_exchange_level: \$((100000 + (calls % 3) * 1000 + $extra)) core cycles, 1 ticks"
STANDIN
done
# The runner: its arguments, and one round of each side.
cat >"$work/tools/compare" <<'STANDIN'
#!/usr/bin/env bash
echo "compare $* report=$KEXBENCH_REPORT" >>"$LOG"
out=${*: -1}
mkdir -p "$out/a/1" "$out/b/1"
STANDIN
# The report: a ratio per schedule, from the folder it is given.
cat >"$work/tools/report" <<'STANDIN'
#!/usr/bin/env bash
case $3 in
*/lockstep/a) echo '{"judged":"quiet_state","derivation_ratio":1.27412,"derivation_ratio_ci":[1.267,1.282]}' ;;
*/duet/a) echo '{"judged":"series","derivation_ratio":1.2824,"derivation_ratio_ci":null}' ;;
*/solo-a) echo '{"judged":"sweeps","derivation_ratio":1.279,"derivation_ratio_ci":[1.25,1.31]}' ;;
*) exit 1 ;;
esac
STANDIN
chmod +x "$work"/bin/* "$work"/tools/*

run() {
  status=0
  (cd "$work/here" && PATH=$work/tools:$PATH KEXBENCH_COMPARE=$work/tools/compare \
    KEXBENCH_REPORT=../tools/report bash "$script" "$@") >"$work/table" 2>"$work/err" || status=$?
}

case_name=relative
: >"$LOG"
run ../bin/kexbench-a ./../bin/kexbench-b clock-a "$work/tools/clock-b" "$cpu,$cpu" out
((status == 0)) || fail "exit status $status: $(cat "$work/err")"
# Every program by its absolute path; one round of lockstep and one of duet.
expect_in "$LOG" "compare --rounds 1 --cpus $cpu $work/bin/kexbench-a $work/bin/kexbench-b out/lockstep report=$work/tools/report"
expect_in "$LOG" "compare --rounds 1 --schedule duet --cpus $cpu,$cpu $work/bin/kexbench-a $work/bin/kexbench-b out/duet"
[ "$(grep -c '^compare' "$LOG")" = 2 ] || fail "the runner ran other than twice: $(cat "$LOG")"
expect_in "$LOG" "kexbench-a in solo-a"
expect_in "$LOG" "kexbench-b in solo-b"
[ -s "$work/here/out/solo-b/summary.txt" ] || fail "no summary.txt in solo-b"
expect_in "$work/table" "| lockstep, 1 round | quiet_state | ×1.2741 | 1.267 .. 1.282 |"
expect_in "$work/table" "| duet, 1 round | series | ×1.2824 | none |"
expect_in "$work/table" "| two solo sweeps | sweeps | ×1.279 | 1.25 .. 1.31 |"
# The lower of three levels on each side: 100000 and 220000.
expect_in "$work/table" "| independent | ×2.2000 | 100000 / 220000 core cycles |"

case_name=again
: >"$LOG"
run ../bin/kexbench-a ../bin/kexbench-b clock-a clock-b "$cpu,$cpu" out
((status == 0)) || fail "exit status $status: $(cat "$work/err")"
[ ! -s "$LOG" ] || fail "a second call ran again: $(cat "$LOG")"
expect_in "$work/table" "| lockstep, 1 round | quiet_state | ×1.2741 | 1.267 .. 1.282 |"

# A bad executable in any place is refused by its given name, before anything runs.
touch "$work/bin/plain"
while IFS='|' read -r name args message; do
  case_name=$name
  : >"$LOG"
  # shellcheck disable=SC2086
  run $args "$cpu,$cpu" "fresh-$name"
  ((status == 1)) || fail "exit status $status, not 1"
  expect_in "$work/err" "check-cross-code.sh: $message"
  [ ! -s "$LOG" ] || fail "ran: $(cat "$LOG")"
  [ ! -e "$work/here/fresh-$name" ] || fail "created its output folder"
done <<'CASES'
missing|../bin/kexbench-a ../bin/none clock-a clock-b|../bin/none: no such file
not executable|../bin/kexbench-a ../bin/kexbench-b ../bin/plain clock-b|../bin/plain: not an executable file
folder|../bin ../bin/kexbench-b clock-a clock-b|../bin: not an executable file
no command|../bin/kexbench-a ../bin/kexbench-b clock-a clock-c|clock-c: no such file, and no command of that name on PATH
CASES

finish "check-cross-code.sh: relative paths, one round per schedule, bad executables refused"
