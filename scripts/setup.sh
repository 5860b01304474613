#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages) when it is missing, then configures and
# builds kexbench in ./build. Environment: KEXBENCH_CRYPTO=auto|monocypher|sodium|openssl chooses
# the crypto library (default auto: Monocypher when one is installed, else libsodium, which is then
# installed; openssl: OpenSSL 3's libcrypto from libssl-dev); a Monocypher under a prefix is found
# through PKG_CONFIG_PATH or CMAKE_PREFIX_PATH.
# KEXBENCH_WERROR=ON turns warnings into errors, BUILD_DIR chooses another build directory,
# BUILD_TARGETS limits what is built, and extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."

backend=${KEXBENCH_CRYPTO:-auto}
case $backend in
  auto | monocypher | sodium | openssl) ;;
  *)
    echo "setup.sh: KEXBENCH_CRYPTO must be auto, monocypher, sodium or openssl, not '$backend'" >&2
    exit 2
    ;;
esac
# CMake reads both from the environment (pkg-config searches <prefix>/lib/pkgconfig too).
[ -z "${PKG_CONFIG_PATH:-}" ] || export PKG_CONFIG_PATH
[ -z "${CMAKE_PREFIX_PATH:-}" ] || export CMAKE_PREFIX_PATH

# libxml2-utils and jq: the tests check charts with xmllint and run check-goals.sh, which reads
# the report's JSON with jq; valgrind: its client-request headers mark the counted windows, and
# the instruction-count test runs kexbench under callgrind; libssl-dev: OpenSSL's SHA-256 of the
# crypto library in context.txt, and the openssl backend's library; help2man: the man pages,
# made from each program's --help.
bash scripts/install-packages.sh build-essential cmake pkg-config libgtest-dev libgmock-dev \
  libbenchmark-dev nlohmann-json3-dev libcli11-dev libboost-math-dev libxml2-utils jq valgrind \
  libssl-dev help2man
# npm: the test of the workflow recipes installs the validator docs/fleet pins with it. A Node.js
# installed otherwise is used as it is, since Debian's npm package would conflict with it.
command -v npm >/dev/null || bash scripts/install-packages.sh nodejs npm

# Whether a Monocypher is installed where the build will look: a pkg-config file, or the header
# with the library in a prefix or the system folders.
monocypher_installed() {
  pkg-config --exists monocypher 2>/dev/null && return 0
  local prefixes=() prefix
  IFS=: read -r -a prefixes <<<"${CMAKE_PREFIX_PATH:-}"
  for prefix in "${prefixes[@]}" /usr/local /usr; do
    [ -n "$prefix" ] || continue
    [ -f "$prefix/lib/pkgconfig/monocypher.pc" ] && return 0
    [ -f "$prefix/include/monocypher.h" ] || continue
    compgen -G "$prefix/lib*/libmonocypher.*" >/dev/null && return 0
    compgen -G "$prefix/lib/*/libmonocypher.*" >/dev/null && return 0
  done
  return 1
}

# The openssl backend's library, libssl-dev, is installed above; it takes libsodium-dev too, for
# the test of the same keys as libsodium.
if [ "$backend" = openssl ] || [ "$backend" = sodium ] || { [ "$backend" = auto ] && ! monocypher_installed; }; then
  bash scripts/install-packages.sh libsodium-dev
elif [ "$backend" = monocypher ] && ! monocypher_installed; then
  echo "setup.sh: KEXBENCH_CRYPTO=monocypher, but no Monocypher was found (pkg-config" \
    "'monocypher', or monocypher.h with libmonocypher under CMAKE_PREFIX_PATH, /usr/local or" \
    "/usr); install it, or set PKG_CONFIG_PATH or CMAKE_PREFIX_PATH to its prefix" >&2
  exit 1
fi

build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DKEXBENCH_WERROR="${KEXBENCH_WERROR:-OFF}" \
  -DKEXBENCH_CRYPTO="$backend" -DKEXBENCH_MAN_PAGES=ON "$@"
targets=()
[ -z "${BUILD_TARGETS:-}" ] || targets=(--target ${BUILD_TARGETS})
cmake --build "$build_dir" -j "$(nproc)" "${targets[@]}"
