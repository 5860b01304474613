#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite (unit tests, then one full sweep end to end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
