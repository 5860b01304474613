#!/usr/bin/env bash
# Checks check-core-cycles.sh against sweeps whose answers are known: six sweeps of the same work
# at core clocks of 2.6 to 3.1 GHz, so that b is exactly 100000 core cycles in every sweep while
# in counter ticks it follows the clock; stand-ins for kexbench and kexbench-x25519-clock show
# what measure runs, in which folder and in which order.
set -euo pipefail
script=$(cd "$(dirname "$0")/.." && pwd)/measure/check-core-cycles.sh
: "${KEXBENCH_REPORT:?the real kexbench-report, named by the test registration}"
source "$(dirname "$0")/lib/checks.sh"

# A sweep at CLOCK GHz (tsc 2.6 GHz): N parties cost 80000 N + 100000 N (N - 1) core cycles a
# run, 20 runs a count; the chain of 65536 adds takes 65536 x 2.6 / CLOCK ticks.
write_sweep() {
  local folder=$1 clock=$2
  mkdir -p "$folder"
  awk -v folder="$folder" -v clock="$clock" 'BEGIN {
    ratio = 2.6 / clock
    for (n = 3; n <= 20; n++) {
      ticks = sprintf("%.0f", (80000 * n + 100000 * n * (n - 1)) * ratio)
      line = ""; readings = ""
      for (i = 0; i < 20; i++) { line = line ticks ","; readings = readings sprintf("%.0f", 65536 * ratio) " 0\n" }
      printf "%s", line > (folder "/" n ".txt")
      printf "%s", readings > (folder "/" n ".readings.txt")
    }
  }'
  printf 'tsc_hz: 2600000000\nclock_chain_adds: 65536\ncanary: unavailable (test)\ncanary_ops: 0\n' \
    >"$folder/context.txt"
  # The tool's three figures all differ, and from the public key's: only the level averages to b.
  printf 'quiet_repetitions: 900 of 1000\ncrypto_key_exchange: 130000 core cycles, 1 ticks
crypto_key_exchange_quiet_p1: 104000 core cycles, 1 ticks
crypto_key_exchange_level: 99000 core cycles, 1 ticks
crypto_x25519_public_key_level: 89000 core cycles, 1 ticks\n' >"$folder/clock-before.txt"
  printf 'quiet_repetitions: 990 of 1000\ncrypto_key_exchange: 110000 core cycles, 1 ticks
crypto_key_exchange_quiet_p1: 106000 core cycles, 1 ticks
crypto_key_exchange_level: 101000 core cycles, 1 ticks
crypto_x25519_public_key_level: 91000 core cycles, 1 ticks\n' >"$folder/clock-after.txt"
}

case_name=analyse
for k in 1 2 3 4 5 6; do write_sweep "$work/out/cpu3-$k" "$(awk -v k="$k" 'BEGIN { print 2.5 + 0.1 * k }')"; done
bash "$script" analyse "$work/out" >"$work/table" 2>"$work/err" || fail "exit status $?: $(cat "$work/err")"
# Core cycles: every sweep's b is 100000 exactly. Ticks: b_j / b_i - 1 = f_i / f_j - 1 over the
# 30 ordered pairs of 2.6 .. 3.1 GHz (p10, p90: -10.60 %, +11.87 %); sets of three the geometric
# means of 1 / f (-5.98 %, +6.37 %); the sd of ln f over the sweeps 6.58 %.
expect_in "$work/table" "| 6 on CPU 3 | core-cycles | +0.00 %, +0.00 % | +0.00 %, +0.00 % | 0.00 %, 0.00 % |"
expect_in "$work/table" "| 6 on CPU 3 | cycles | -10.60 %, +11.87 % | -5.98 %, +6.37 % | 6.58 %, 6.58 % |"
expect_in "$work/table" "| 6 on all CPUs | cycles | -10.60 %, +11.87 % | - | 6.58 %, 6.58 % |"
# b against the lower of the tool's levels (99000: a level can only read high), not against its
# medians, quiet p1 or public key.
expect_in "$work/table" "| cpu3-1 | 100000 | 99000, 101000 | +1.01 % | 130000, 110000 | 900/1000, 990/1000 | 2.600 |"
expect_in "$work/table" "| cpu3-6 | 99999 | 99000, 101000 | +1.01 % | 130000, 110000 | 900/1000, 990/1000 | 3.100 |"

case_name=measure
cat >"$work/kexbench" <<'STANDIN'
#!/usr/bin/env bash
echo "kexbench in $(basename "$PWD")" >>"$LOG"
echo "summary"
STANDIN
cat >"$work/clock" <<'STANDIN'
#!/usr/bin/env bash
echo "clock" >>"$LOG"
echo "crypto_key_exchange: 1 core cycles, 1 ticks"
STANDIN
chmod +x "$work/kexbench" "$work/clock"
export LOG=$work/log
: >"$LOG"
KEXBENCH=$work/kexbench KEXBENCH_CLOCK=$work/clock bash "$script" measure "$work/m" 0 2 2>"$work/err" ||
  fail "exit status $?: $(cat "$work/err")"
[ "$(tr '\n' ' ' <"$LOG")" = "clock kexbench in cpu0-1 clock clock kexbench in cpu0-2 clock " ] ||
  fail "order: $(cat "$LOG")"
[ -s "$work/m/cpu0-2/summary.txt" ] && [ -s "$work/m/cpu0-2/clock-after.txt" ] || fail "files: $(ls -R "$work/m")"

case_name=usage
for args in "" "measure $work/m x 2" "measure $work/m 0 0" "analyse"; do
  status=0
  # shellcheck disable=SC2086
  bash "$script" $args >/dev/null 2>"$work/err" || status=$?
  ((status != 0)) || fail "'$args' exited 0"
done

finish "check-core-cycles.sh: all cases pass"
