#!/usr/bin/env bash
# Measures quick lockstep comparisons (scripts/compare.sh --quick, or a size given with --counts
# and --runs) on this machine with the real binary: K rounds each of the build against itself
# (aa), against itself slowed by 1 % (x1.01) and by 2 % (x1.02) per X25519 call (tools/slowdown),
# under each load, beside hyperfine on the same two builds given the same wall time, and one full
# round of each case for the answer the quick rounds should give. Prints a markdown table.
#
#   check-quick.sh [--cpus LIST] [--rounds K] [--loads LIST] [--counts LIST --runs R]
#                  [--no-hyperfine] [--no-full | --answers DIR] OUT
#
# Loads: quiet (nothing added), builds (this repository built again and again in OUT/scratch on
# the CPUs of BUILD_CPUS, default 0-6), busy (a process spinning on the round's own CPU for the
# whole round). --answers DIR takes the full rounds from DIR/CASE-*/ (compare.sh output folders
# with report.json) instead of running OUT/full/CASE-1. Each round goes into OUT/LOAD/CASE-I (a compare.sh output folder, report.json
# beside it), hyperfine's into OUT/LOAD/hf-CASE-I; one already there is not run again. Rounds run
# in parallel, one per CPU of LIST (default: the last three this process may use). One line per
# round goes to OUT/rounds.tsv. Environment: KEXBENCH, KEXBENCH_SLOWDOWN_SHIM, KEXBENCH_REPORT,
# KEXBENCH_COMPARE as in check-lockstep-goals.sh; BUILD_CPUS; BUILD_SOURCE, what the builds load
# builds (default: this repository). Needs jq and hyperfine (installed
# through scripts/install-packages.sh when missing).
set -euo pipefail

program=check-quick.sh
repo=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=lib.sh
source "$repo/scripts/measure/lib.sh"

usage() {
  echo "Usage: $program [--cpus LIST] [--rounds K] [--loads LIST] [--counts LIST --runs R] [--no-hyperfine] [--no-full] OUT   (see the top of this script)" >&2
  exit 2
}

cpu_list= rounds=20 loads=quiet,builds,busy size=() hyperfine=1 full=1 answers=
while (($#)); do
  case $1 in
  --cpus | --rounds | --loads | --counts | --runs | --answers)
    (($# >= 2)) || usage
    case $1 in
    --cpus) cpu_list=$2 ;;
    --rounds) rounds=$2 ;;
    --loads) loads=$2 ;;
    --answers) answers=$2 && full=0 ;;
    *) size+=("$1" "$2") ;;
    esac
    shift 2
    ;;
  --no-hyperfine) hyperfine=0 && shift ;;
  --no-full) full=0 && shift ;;
  -h | --help) usage ;;
  -*) echo "$program: unknown option '$1'" >&2 && usage ;;
  *) break ;;
  esac
done
(($# == 1)) || usage
out=$1
[[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "--rounds must be a positive integer, not '$rounds'"
IFS=, read -ra load_names <<<"$loads"
for load in "${load_names[@]}"; do
  [[ $load == quiet || $load == builds || $load == busy ]] || fail "unknown load '$load' (quiet, builds or busy)"
done
((${#size[@]} == 0 || ${#size[@]} == 4)) || fail "--counts and --runs go together"
# The sweep of a quick round: compare.sh --quick's, or the one given.
if ((${#size[@]})); then
  quick=("${size[@]}")
else
  quick=(--quick)
fi

kexbench=${KEXBENCH:-$repo/build/kexbench}
shim=${KEXBENCH_SLOWDOWN_SHIM:-$repo/build/tools/slowdown/libkexbench-slowdown.so}
report=${KEXBENCH_REPORT:-$repo/build/report/kexbench-report}
compare=${KEXBENCH_COMPARE:-$repo/scripts/compare.sh}
build_cpus=${BUILD_CPUS:-0-6}

choose_cpus "$cpu_list"

command -v jq >/dev/null || bash "$repo/scripts/install-packages.sh" jq >&2 || fail "jq is needed and could not be installed"
if ((hyperfine)); then
  command -v hyperfine >/dev/null || bash "$repo/scripts/install-packages.sh" hyperfine >&2 ||
    fail "hyperfine is needed and could not be installed (or give --no-hyperfine)"
fi
prepare_slowed_build
answers=${answers:-$out/full}
for factor in 1.01 1.02; do
  printf '#!/bin/sh\nKEXBENCH_SLOWDOWN=%s LD_PRELOAD=%s exec %s "$@"\n' \
    "$(awk -v f="$factor" 'BEGIN { print f - 1 }')" "$shim" "$kexbench" >"$out/bin/kexbench-x$factor"
  chmod +x "$out/bin/kexbench-x$factor"
done
exe_of() { if [ "$1" = aa ]; then echo "$kexbench"; else echo "$out/bin/kexbench-$1"; fi; }
cases=(aa x1.01 x1.02)

# The sweep options of the quick round, as compare.sh gives them to kexbench (for hyperfine).
sweep_options() {
  if [ "${quick[0]}" = --quick ]; then
    sed -n 's/^.*, each sweep with \(.*\), into .*$/\1/p' "$1/runner.txt"
  else
    echo "${quick[*]}"
  fi
}

now() { date +%s.%N; }
spinner_pid=
# One quick lockstep round into OUT/LOAD/CASE-I on CPU; its wall time in OUT/LOAD/CASE-I.seconds.
run_round() {
  local load=$1 case=$2 i=$3 cpu=$4 dir status=0 started
  dir=$out/$load/$case-$i
  [ ! -e "$dir/report.json" ] || return 0
  rm -rf "$dir" "$dir.failed"
  mkdir -p "$out/$load"
  if [ "$load" = busy ]; then
    timeout 20 taskset -c "$cpu" sh -c 'while :; do :; done' &
    spinner_pid=$!
  fi
  started=$(now)
  KEXBENCH_REPORT=$report bash "$compare" "${quick[@]}" --cpus "$cpu" "$kexbench" "$(exe_of "$case")" "$dir" >"$dir.log" 2>&1 || status=$?
  awk -v s="$started" -v e="$(now)" 'BEGIN { printf "%.2f\n", e - s }' >"$dir.seconds"
  if [ -n "$spinner_pid" ]; then
    kill "$spinner_pid" 2>/dev/null || true
    wait "$spinner_pid" 2>/dev/null || true
    spinner_pid=
  fi
  # Exit status 4: reported, but not trusted (a count lost to preemption; read from the report).
  if ((status != 0 && status != 4)); then
    mv "$dir" "$dir.failed" 2>/dev/null || true
    echo "$program: $load/$case-$i failed with exit status $status (see $dir.log)" >&2
    return 0
  fi
  "$report" --format json "$dir/a" "$dir/b" >"$dir/report.json" 2>/dev/null ||
    echo "$program: $report --format json on $dir failed" >&2
}

# hyperfine on the same two builds and CPU, whole processes, --warmup HYPERFINE_WARMUP (default 1)
# --runs HYPERFINE_RUNS (default 3) each: VARIANT hf runs the quick round's own sweep (about four
# times its wall time), hft the sweep with a quarter of its runs per count (about its wall time).
run_hyperfine() {
  local variant=$1 load=$2 case=$3 i=$4 cpu=$5 dir round options=() started
  dir=$out/$load/$variant-$case-$i round=$out/$load/$case-$i
  [ ! -e "$dir/hyperfine.json" ] || return 0
  [ -e "$round/report.json" ] || return 0
  rm -rf "$dir" && mkdir -p "$dir"
  read -ra options <<<"$(sweep_options "$round")"
  if [ "$variant" = hft ]; then
    for ((k = 0; k + 1 < ${#options[@]}; k++)); do
      [ "${options[k]}" != --runs ] || options[k + 1]=$(((options[k + 1] + 3) / 4))
    done
  fi
  if [ "$load" = busy ]; then
    timeout 60 taskset -c "$cpu" sh -c 'while :; do :; done' &
    spinner_pid=$!
  fi
  started=$(now)
  (cd "$dir" && taskset -c "$cpu" hyperfine -N --warmup "${HYPERFINE_WARMUP:-1}" --runs "${HYPERFINE_RUNS:-3}" \
    --export-json hyperfine.json -n A "$kexbench ${options[*]}" -n B "$(exe_of "$case") ${options[*]}" >hyperfine.txt 2>&1) ||
    echo "$program: hyperfine for $load/$variant-$case-$i failed (see $dir/hyperfine.txt)" >&2
  awk -v s="$started" -v e="$(now)" 'BEGIN { printf "%.2f\n", e - s }' >"$dir.seconds"
  if [ -n "$spinner_pid" ]; then
    kill "$spinner_pid" 2>/dev/null || true
    wait "$spinner_pid" 2>/dev/null || true
    spinner_pid=
  fi
}

# A full round of each case, for the answers (quiet load, one CPU each).
run_full() {
  local case=$1 cpu=$2 dir=$out/full/$1-1
  [ ! -e "$dir/report.json" ] || return 0
  rm -rf "$dir" && mkdir -p "$out/full"
  KEXBENCH_REPORT=$report bash "$compare" --cpus "$cpu" "$kexbench" "$(exe_of "$case")" "$dir" >"$dir.log" 2>&1 ||
    { echo "$program: full/$case failed (see $dir.log)" >&2 && return 0; }
  "$report" --format json "$dir/a" "$dir/b" >"$dir/report.json" 2>/dev/null || true
}

# Runs the jobs ("KIND LOAD CASE I" lines) over the CPUs, every CPUS-th one per worker.
run_jobs() {
  local -a jobs=("$@") workers=()
  worker() {
    local w=$1 j kind load case i variant
    trap '[ -z "$spinner_pid" ] || kill "$spinner_pid" 2>/dev/null; exit 143' TERM
    for ((j = w; j < ${#jobs[@]}; j += ${#cpus[@]})); do
      read -r kind load case i <<<"${jobs[j]}"
      case $kind in
      round) run_round "$load" "$case" "$i" "${cpus[w]}" ;;
      hf | hft) run_hyperfine "$kind" "$load" "$case" "$i" "${cpus[w]}" ;;
      full) run_full "$case" "${cpus[w]}" ;;
      esac
    done
  }
  for w in "${!cpus[@]}"; do
    worker "$w" &
    workers+=($!)
  done
  wait "${workers[@]}"
}

builder_pid=
stop_builder() {
  [ -n "$builder_pid" ] || return 0
  kill -- "-$builder_pid" 2>/dev/null || true
  wait "$builder_pid" 2>/dev/null || true
  builder_pid=
}
trap 'stop_builder; exit 130' INT TERM

if ((full)); then
  jobs=()
  for case in "${cases[@]}"; do jobs+=("full quiet $case 1"); done
  run_jobs "${jobs[@]}"
fi
for load in "${load_names[@]}"; do
  if [ "$load" = builds ]; then
    # Builds of this repository on the other CPUs for the whole phase, in their own process group.
    mkdir -p "$out/scratch"
    taskset -c "$build_cpus" cmake -S "${BUILD_SOURCE:-$repo}" -B "$out/scratch" >"$out/scratch.log" 2>&1 || fail "cannot configure $out/scratch (see $out/scratch.log)"
    setsid bash -c "while :; do taskset -c '$build_cpus' cmake --build '$out/scratch' --clean-first -j7 >>'$out/scratch.log' 2>&1; done" &
    builder_pid=$!
  fi
  jobs=()
  for i in $(seq "$rounds"); do for case in "${cases[@]}"; do jobs+=("round $load $case $i"); done; done
  if ((hyperfine)); then
    for variant in hft hf; do
      for i in $(seq "$rounds"); do for case in "${cases[@]}"; do jobs+=("$variant $load $case $i"); done; done
    done
  fi
  echo "$program: $load: ${#jobs[@]} jobs on CPUs ${cpus[*]} ..." >&2
  run_jobs "${jobs[@]}"
  stop_builder
done
trap - INT TERM

planted() { case $1 in aa) echo 1 ;; *) echo "${1#x}" ;; esac; }

# --- The summary ---------------------------------------------------------------------------
# The answer of each case: the full round's geomean and b ratios, or the planted factor.
truth() {
  local files=("$answers/$1"-*/report.json)
  if [ -e "${files[0]}" ]; then
    jq -s "map(.$2 | log) | add / length | exp" "${files[@]}"
  else
    planted "$1"
  fi
}

# hyperfine's verdict: Welch's t-test of B's times against A's at 5 %, two-sided (its critical
# value from a table of t, rounded down to whole degrees of freedom).
hyperfine_verdict() {
  jq -r '[.results[] | .times] | "\(.[0] | join(",")) \(.[1] | join(","))"' "$1" | awk '
    function t975(df) { split("12.706 4.303 3.182 2.776 2.571 2.447 2.365 2.306 2.262 2.228 2.201 2.179 2.160 2.145 2.131 2.120 2.110 2.101 2.093 2.086", q, " ");
      df = int(df); if (df < 1) df = 1; return df <= 20 ? q[df] : (df <= 30 ? 2.05 : 1.96) }
    function stats(list, v,   n, i, m, s) { n = split(list, v, ","); m = 0; for (i = 1; i <= n; i++) m += v[i]; m /= n;
      s = 0; for (i = 1; i <= n; i++) s += (v[i] - m) ^ 2; S["n"] = n; S["m"] = m; S["v"] = s / (n - 1) }
    { stats($1, x); na = S["n"]; ma = S["m"]; va = S["v"]; stats($2, y); nb = S["n"]; mb = S["m"]; vb = S["v"];
      se2 = va / na + vb / nb; t = se2 > 0 ? (mb - ma) / sqrt(se2) : 0;
      df = se2 > 0 ? se2 ^ 2 / ((va / na) ^ 2 / (na - 1) + (vb / nb) ^ 2 / (nb - 1)) : 1;
      verdict = (t > t975(df)) ? "slower" : (t < -t975(df) ? "faster" : "-");
      printf "%.4f\t%.4f\t%d\t%s\n", mb / ma, sqrt(se2) / ma * t975(df), na, verdict }'
}
# Both hyperfine variants of a round: seconds, ratio, half-width, runs and verdict each.
hyperfine_fields() {
  local variant dir line=()
  for variant in hf hft; do
    dir=$out/$1/$variant-$2-$3
    if [ -e "$dir/hyperfine.json" ]; then
      line+=("$(cat "$dir.seconds")" "$(hyperfine_verdict "$dir/hyperfine.json")")
    else
      line+=("-" "-	-	-	-")
    fi
  done
  local IFS=$'\t'
  echo "${line[*]}"
}

tsv=$out/rounds.tsv
printf 'load\tcase\tround\tseconds\tgeomean\tgeomean_low\tgeomean_high\tgeomean_marked\tb\tb_low\tb_high\tmarked_counts\tcounts\tpreempted_warning\tnot_trusted\thf_seconds\thf_ratio\thf_half_width\thf_runs\thf_verdict\thft_seconds\thft_ratio\thft_half_width\thft_runs\thft_verdict\n' >"$tsv"
for load in "${load_names[@]}"; do
  for case in "${cases[@]}"; do
    for i in $(seq "$rounds"); do
      dir=$out/$load/$case-$i
      [ -e "$dir/report.json" ] || continue
      line=$(jq -r '[.geomean_ratio, (.geomean_ci // [null, null])[0], (.geomean_ci // [null, null])[1],
          (if .geomean_significant then 1 else 0 end), .derivation_ratio,
          (.derivation_ratio_ci // [null, null])[0], (.derivation_ratio_ci // [null, null])[1],
          ([.comparison[] | select(.significant)] | length), (.comparison | length),
          (if ([.warnings[]? | select(.kind == "preempted_runs")] | length) > 0 then 1 else 0 end),
          (if ([.warnings[]? | select(.kind == "preempted_runs" and (.message | test("no estimate from this sweep")))] | length) > 0 then 1 else 0 end)]
          | map(if . == null then "-" else tostring end) | join("\t")' "$dir/report.json")
      hf=$(hyperfine_fields "$load" "$case" "$i")
      printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$load" "$case" "$i" "$(cat "$dir.seconds")" "$line" "$hf" >>"$tsv"
    done
  done
done

echo "Quick rounds measured $(date -u '+%Y-%m-%d %H:%M UTC') on CPUs ${cpus[*]} (${quick[*]}), from $out"
echo
echo "| load | case | rounds | wall s (median, max) | geomean (median) | b (median) | b within ±0.5 % | rounds with a mark | geomean marked slower | geomean interval holds the full round's | b interval holds the full round's | b interval holds the planted factor | preempted warning | not trusted | hyperfine, same wall time: s (median), ratio (median), slower | hyperfine, same sweep: s (median), ratio (median), slower |"
echo "|---|---|---:|---|---|---|---:|---:|---:|---:|---:|---:|---:|---|---|"
for load in "${load_names[@]}"; do
  for case in "${cases[@]}"; do
    awk -F'\t' -v load="$load" -v case="$case" -v tg="$(truth "$case" geomean_ratio)" -v tb="$(truth "$case" derivation_ratio)" -v pf="$(planted "$case")" '
      function median(v, n,   i, j, t) { for (i = 2; i <= n; i++) { t = v[i]; for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]; v[j + 1] = t }
        return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }
      $1 == load && $2 == case { n++; s[n] = $4; g[n] = $5; if ($4 > smax) smax = $4
        if ($8 == 1 && $5 > 1) slower++; if ($8 == 1 || $12 > 0) mark++; if ($6 != "-" && $6 <= tg && tg <= $7) gh++
        if ($9 != "-") { nb++; b[nb] = $9; if ($9 >= 0.995 && $9 <= 1.005) near++; if ($10 <= tb && tb <= $11) bh++; if ($10 <= pf && pf <= $11) bp++ }
        if ($14 == 1) pre++
        if ($15 == 1) untrusted++
        if ($17 != "-") { nh++; hsec[nh] = $16; h[nh] = $17; if ($20 == "slower") hs++ }
        if ($22 != "-") { nt++; tsec[nt] = $21; ht[nt] = $22; if ($25 == "slower") ts++ } }
      END { if (!n) exit
        printf "| %s | %s | %d | %.1f, %.1f | %+.2f %% | %s | %d | %d | %d | %d | %d | %d | %d | %d | %s | %s |\n", load, case, n, median(s, n), smax,
          100 * (median(g, n) - 1), nb ? sprintf("%.4f", median(b, nb)) : "-", near, mark, slower, gh, bh, bp, pre, untrusted,
          nt ? sprintf("%.1f s, %.4f, %d of %d", median(tsec, nt), median(ht, nt), ts, nt) : "-",
          nh ? sprintf("%.1f s, %.4f, %d of %d", median(hsec, nh), median(h, nh), hs, nh) : "-" }' "$tsv"
  done
done
echo
echo "Answers: geomean and b ratio of the full rounds of each case in $answers (geometric mean; or the planted factor):"
for case in "${cases[@]}"; do echo "- $case: geomean $(truth "$case" geomean_ratio), b $(truth "$case" derivation_ratio)"; done
