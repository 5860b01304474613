#!/usr/bin/env bash
# Fuzzes kexbench-report's result file parser with libFuzzer (clang, ASan + UBSan) for a bounded
# time, starting from the committed seed corpus and the kept regression inputs.
#
#   bash report/fuzz/run-fuzz.sh              # about 60 seconds
#   KEXBENCH_FUZZ_SECONDS=600 bash report/fuzz/run-fuzz.sh
#
# Environment: KEXBENCH_FUZZ_SECONDS (default 60), KEXBENCH_FUZZ_BUILD_DIR (default build-fuzz
# in the repository root), KEXBENCH_FUZZ_JOBS (parallel build jobs, default: all cores).
# Exits non-zero when the fuzzer finds a crash, a hang or a leak; the input that caused it is
# copied into report/fuzz/regressions/ so that it is kept and replayed by the unit tests.
set -euo pipefail

fuzz_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_root="$(cd "$fuzz_dir/../.." && pwd)"
build_dir="${KEXBENCH_FUZZ_BUILD_DIR:-$repo_root/build-fuzz}"
seconds="${KEXBENCH_FUZZ_SECONDS:-60}"
jobs="${KEXBENCH_FUZZ_JOBS:-$(nproc)}"

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ]; then
    echo "run-fuzz.sh: KEXBENCH_FUZZ_SECONDS must be a whole number of seconds, not '$seconds'" >&2
    exit 2
fi
for tool in clang++ cmake; do
    if ! command -v "$tool" > /dev/null; then
        echo "run-fuzz.sh: $tool not found (Debian: clang libclang-rt-14-dev cmake)" >&2
        exit 2
    fi
done

mkdir -p "$build_dir"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEXBENCH_BUILD_FUZZERS=ON \
    -DKEXBENCH_BUILD_TESTS=OFF -DKEXBENCH_BUILD_BENCHMARKS=OFF > "$build_dir/configure.log" 2>&1 ||
    { cat "$build_dir/configure.log" >&2; echo "run-fuzz.sh: configure failed" >&2; exit 1; }
cmake --build "$build_dir" --target kexbench-report-fuzz-parser -j "$jobs"
fuzzer="$build_dir/report/kexbench-report-fuzz-parser"

# The fuzzer adds what it learns to its first corpus folder: keep that out of the source tree.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp "$fuzz_dir"/corpus/* "$fuzz_dir"/regressions/* "$work/corpus/"

keep_findings() {
    local found=0
    for input in "$work"/artifacts/*; do
        [ -e "$input" ] || continue
        cp "$input" "$fuzz_dir/regressions/"
        echo "run-fuzz.sh: kept $(basename "$input") in report/fuzz/regressions/" >&2
        found=1
    done
    return "$found"
}

status=0
echo "run-fuzz.sh: replaying the kept regression inputs"
"$fuzzer" -artifact_prefix="$work/artifacts/" "$fuzz_dir"/regressions/* || status=$?
if [ "$status" -eq 0 ]; then
    echo "run-fuzz.sh: fuzzing for $seconds s"
    # -timeout: an input that takes over 10 s counts as a hang. -max_len: room for many values.
    "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" || status=$?
fi
keep_findings || true
if [ "$status" -ne 0 ]; then
    echo "run-fuzz.sh: the fuzzer failed (exit $status); see above" >&2
    exit 1
fi
echo "run-fuzz.sh: no findings"
