#!/usr/bin/env bash
# Copies a sweep folder and plants a known fault in its readings, to see what the report does
# with it: chain ticks slowed over some counts (a stretch of contended clock readings), or every
# K-th reference read fast or slow.
#
#   plant-readings.sh SRC DST --chain FACTOR --counts FIRST-LAST
#   plant-readings.sh SRC DST --reference FACTOR --every K
#
# Ticks are multiplied by FACTOR and rounded; everything else is copied unchanged.
set -euo pipefail
program=$(basename "$0")
usage() {
  echo "Usage: $program SRC DST (--chain FACTOR --counts FIRST-LAST | --reference FACTOR --every K)" >&2
  exit 2
}
[ $# -ge 4 ] || usage
src=$1 dst=$2
shift 2
column='' factor='' first=3 last=20 every=1
while [ $# -gt 0 ]; do
  case $1 in
    --chain) column=1 factor=${2:?}; shift 2 ;;
    --reference) column=3 factor=${2:?}; shift 2 ;;
    --counts) first=${2%-*} last=${2#*-}; shift 2 ;;
    --every) every=${2:?}; shift 2 ;;
    *) usage ;;
  esac
done
[ -n "$column" ] || usage
[ -d "$src" ] || { echo "$program: $src: not a folder" >&2; exit 1; }
[ ! -e "$dst" ] || { echo "$program: $dst: exists already" >&2; exit 1; }
cp -a "$src" "$dst"
for ((n = first; n <= last; ++n)); do
  file=$dst/$n.readings.txt
  [ -f "$file" ] || { echo "$program: $file: missing" >&2; exit 1; }
  awk -v c="$column" -v f="$factor" -v k="$every" \
    '{ if ((NR - 1) % k == 0) $c = sprintf("%.0f", $c * f); print }' "$file" > "$file.planted"
  touch -r "$file" "$file.planted"
  mv "$file.planted" "$file"
done
