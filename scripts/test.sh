#!/usr/bin/env bash
# Sets up and builds, then runs the whole test suite (unit tests, then one full sweep end to end).
# KEXBENCH_CRYPTO, PKG_CONFIG_PATH and CMAKE_PREFIX_PATH choose the crypto library (see setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
