#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) when it is missing, then configures and
# builds kexbench in ./build. Environment: KEXBENCH_WERROR=ON turns warnings into errors,
# BUILD_DIR chooses another build directory, BUILD_TARGETS limits what is built, and extra
# arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-packages.sh build-essential cmake pkg-config libsodium-dev libgtest-dev \
  libgmock-dev libbenchmark-dev nlohmann-json3-dev libcli11-dev libxml2-utils

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKEXBENCH_WERROR="${KEXBENCH_WERROR:-OFF}" "$@"
targets=()
[ -z "${BUILD_TARGETS:-}" ] || targets=(--target ${BUILD_TARGETS})
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
