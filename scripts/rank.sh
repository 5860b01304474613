#!/usr/bin/env bash
# Which X25519 library is cheapest here: builds every backend this machine can build (libsodium's
# AVX code and its portable code, OpenSSL, and Monocypher for each prefix given), runs them all in
# one lockstep ring on one CPU, and ranks them.
#
#   rank.sh [--rounds K] [--cpus CPU] [--monocypher PREFIX]... [--at N1,N2,...]
#           [--counts LIST] [--runs R] OUT
#
# By default the ring runs four times with 250 runs a count (--rounds 4 --runs 250): the wall time
# of one full round, but each build in four processes, so that what one process's luck (where its
# memory landed) adds to each ratio, most of a single round's interval, shrinks by half.
# OUT/<label>/<round> holds each build's sweeps (labels: sodium-avx, sodium-portable, openssl,
# monocypher-<prefix's name>), OUT/runner.txt how they ran, OUT/report.txt the ranked report,
# OUT/rank.json its --format json and OUT/rank.svg its chart. --at gives the report the group
# sizes to predict a whole key setup's cost at. Exit status: 0 when the ring ran, 2 on a usage
# error, 1 when a build or the ring failed (the message says which).
set -euo pipefail
program=rank.sh
scripts=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$scripts/.." && pwd)

usage() {
  cat >&2 <<EOF
Usage: $program [--rounds K] [--cpus CPU] [--monocypher PREFIX]... [--at N1,N2,...]
               [--counts LIST] [--runs R] OUT
EOF
  exit 2
}
refuse() {
  echo "$program: $1" >&2
  usage
}

ring_args=()
rounds=4
runs=250
report_args=()
prefixes=()
while [ $# -gt 0 ]; do
  case $1 in
    --rounds | --runs)
      [ $# -ge 2 ] || refuse "$1 needs a value"
      if [ "$1" = --rounds ]; then rounds=$2; else runs=$2; fi
      shift 2
      ;;
    --cpus | --counts)
      [ $# -ge 2 ] || refuse "$1 needs a value"
      ring_args+=("$1" "$2")
      shift 2
      ;;
    --monocypher)
      [ $# -ge 2 ] || refuse "--monocypher needs a prefix"
      [ -d "$2" ] || refuse "--monocypher $2: no such folder"
      prefixes+=("$(cd "$2" && pwd)")
      shift 2
      ;;
    --at)
      [ $# -ge 2 ] || refuse "--at needs group sizes"
      report_args+=(--at "$2")
      shift 2
      ;;
    -h | --help) usage ;;
    -*) refuse "unknown option '$1'" ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || refuse "expected one OUT folder, got $# argument(s)"
out=$1
[ ! -e "$out" ] || refuse "$out already exists; results are never overwritten"
ring_args+=(--rounds "$rounds" --runs "$runs")

# One build per backend, each in its own folder; the first is the default build, whose portable
# variant comes with it.
build() {
  local name=$1 targets=$2
  shift 2
  echo "$program: building $name" >&2
  if ! (cd "$repo" && env "$@" BUILD_TARGETS="$targets" bash scripts/setup.sh >&2); then
    echo "$program: the $name build failed (its output is above)" >&2
    exit 1
  fi
}
labels=(sodium-avx sodium-portable openssl)
exes=("$repo/build/kexbench" "$repo/build/kexbench-portable" "$repo/build-openssl/kexbench")
build libsodium "kexbench kexbench-portable kexbench-report" KEXBENCH_CRYPTO=sodium BUILD_DIR=build
build OpenSSL kexbench KEXBENCH_CRYPTO=openssl BUILD_DIR=build-openssl
for prefix in "${prefixes[@]}"; do
  name=$(basename "$prefix" | tr 'A-Z' 'a-z' | tr -c 'a-z0-9.\n-' -)
  build "Monocypher in $prefix" kexbench KEXBENCH_CRYPTO=monocypher \
    BUILD_DIR="build-monocypher-$name" \
    PKG_CONFIG_PATH="$prefix/lib/pkgconfig" CMAKE_PREFIX_PATH="$prefix"
  labels+=("monocypher-$name")
  exes+=("$repo/build-monocypher-$name/kexbench")
done
for exe in "${exes[@]}"; do
  [ -x "$exe" ] || { echo "$program: the build made no $exe" >&2 && exit 1; }
done

label_list=$(IFS=, && echo "${labels[*]}")
report=$repo/build/report/kexbench-report
echo "$program: ${#labels[@]} builds in one ring: $label_list" >&2
# compare.sh's own report of the ring would only be written over by the one below, which has --at
# and the chart: it is not made (the report takes seconds a time, after minutes of sweeps).
if ! KEXBENCH_REPORT=$(type -P true) bash "$scripts/compare.sh" --schedule ring --labels "$label_list" \
  "${ring_args[@]}" "${exes[@]}" "$out" >/dev/null; then
  echo "$program: the ring failed (compare.sh's message is above; the sweeps are in $out)" >&2
  exit 1
fi
folders=()
for label in "${labels[@]}"; do folders+=("$out/$label"); done
if ! "$report" "${folders[@]}" "${report_args[@]}" --svg "$out/rank.svg" >"$out/report.txt" ||
  ! "$report" "${folders[@]}" "${report_args[@]}" --format json >"$out/rank.json" 2>/dev/null; then
  echo "$program: the ranked report of $out failed (its message is above)" >&2
  exit 1
fi
cat "$out/report.txt"
