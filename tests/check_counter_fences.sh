#!/usr/bin/env bash
# The fences around the core-clock readings live in the generated code, where no behaviour shows
# them: in ticks_of, each counter read must sit between two lfence, the work's call between the
# two reads (lfence rdtsc lfence call lfence rdtsc lfence), so that the end is read only once the
# work has finished and the start before it begins. Usage: check_counter_fences.sh OBJECT_FILE
set -euo pipefail
object=$1
sequence=$(objdump -d --no-show-raw-insn -C "$object" |
  awk '/^[0-9a-f]+ <kexbench::bench::ticks_of\(/ { inside = 1; next } inside && /^$/ { inside = 0 }
       inside { for (i = 2; i <= NF; i++) {
                  if ($i ~ /^(lfence|rdtsc|rdtscp)$/) { printf "%s ", $i; break }
                  # The work is called through its pointer; direct calls, such as sanitizer checks, do not count.
                  if ($i == "call" && $(i + 1) ~ /^\*/) { printf "call "; break } } }')
expected="lfence rdtsc lfence call lfence rdtsc lfence "
if [ "$sequence" != "$expected" ]; then
  echo "ticks_of in $object: fences and counter reads '$sequence', expected '$expected'" >&2
  exit 1
fi
echo "ticks_of in order: $sequence"
