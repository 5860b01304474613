#!/usr/bin/env bash
# Configures the crypto backend selection against stand-in Monocypher installations (a header
# and a static library with the functions of 3.x, of 4.x, or of neither) and checks which release
# line and version are chosen, or that configuration stops. Where a line is chosen, the crypto
# layer is built against the stand-in, so the 3.x and 4.x code paths keep compiling.
# Usage: crypto_backend_test.sh CMAKE CXX SOURCE_DIR WORK_DIR
set -euo pipefail
cmake_command=$1 cxx=$2 source_dir=$3 work=$4
rm -rf "$work"
mkdir -p "$work"

# make_prefix DIR HEADER_VERSION "DECLARED..." "DEFINED..." : monocypher.h declares the first
# functions and libmonocypher.a defines the second (as stand-ins that compute nothing).
make_prefix() {
  local prefix=$1 version=$2 declared=$3 defined=$4
  mkdir -p "$prefix/include" "$prefix/lib"
  {
    echo "// Monocypher version $version"
    echo "#include <stdint.h>"
    echo '#ifdef __cplusplus'
    echo 'extern "C" {'
    echo '#endif'
    for function in $declared; do
      case $function in
        crypto_x25519_public_key) echo "void $function(uint8_t out[32], const uint8_t secret[32]);" ;;
        crypto_hchacha20 | crypto_chacha20_h)
          echo "void $function(uint8_t out[32], const uint8_t key[32], const uint8_t in[16]);" ;;
        *) echo "void $function(uint8_t out[32], const uint8_t a[32], const uint8_t b[32]);" ;;
      esac
    done
    echo '#ifdef __cplusplus'
    echo '}'
    echo '#endif'
  } >"$prefix/include/monocypher.h"
  {
    echo '#include "monocypher.h"'
    for function in $defined; do
      case $function in
        crypto_x25519_public_key) echo "void $function(uint8_t*, const uint8_t*) {}" ;;
        *) echo "void $function(uint8_t*, const uint8_t*, const uint8_t*) {}" ;;
      esac
    done
  } >"$prefix/stub.cpp"
  "$cxx" -c -I"$prefix/include" "$prefix/stub.cpp" -o "$prefix/stub.o"
  ar rcs "$prefix/lib/libmonocypher.a" "$prefix/stub.o"
}

# make_pc PREFIX VERSION : a pkg-config file for the stand-in.
make_pc() {
  mkdir -p "$1/lib/pkgconfig"
  # shellcheck disable=SC2016 # ${prefix} is for pkg-config to expand
  printf 'prefix=%s\nName: monocypher\nDescription: stand-in\nVersion: %s\nCflags: -I${prefix}/include\nLibs: -L${prefix}/lib -lmonocypher\n' \
    "$1" "$2" >"$1/lib/pkgconfig/monocypher.pc"
}

# check NAME EXPECTED ENV... : configures with the environment given; EXPECTED is the status line
# ("Monocypher 3.1.3 (monocypher3)") or "fail: TEXT" for a configuration that must stop. The
# backend asked for is $choice (default monocypher).
check() {
  local name=$1 expected=$2 choice=${choice:-monocypher}
  shift 2
  local build="$work/$name/build" log="$work/$name/log"
  mkdir -p "$work/$name"
  local status=0
  env -u PKG_CONFIG_PATH -u CMAKE_PREFIX_PATH "$@" "$cmake_command" -S "$source_dir/tests/configure" \
    -B "$build" -DKEXBENCH_SOURCE_DIR="$source_dir" -DCMAKE_CXX_COMPILER="$cxx" \
    -DKEXBENCH_CRYPTO="$choice" >"$log" 2>&1 || status=$?
  if [[ $expected == fail:* ]]; then
    local text=${expected#fail: }
    if ((status == 0)) || ! tr '\n' ' ' <"$log" | tr -s ' ' | grep -qF "$text"; then
      report "$name" FAIL "configuration should stop with '$text'"
    else
      report "$name" ok "stops ($text)"
    fi
    return
  fi
  if ((status != 0)) || ! grep -qF "kexbench crypto backend: $expected" "$log"; then
    report "$name" FAIL "expected 'kexbench crypto backend: $expected'"
    return
  fi
  if ! "$cmake_command" --build "$build" --target kexbench_crypto >>"$log" 2>&1; then
    report "$name" FAIL "the crypto layer does not build against the stand-in"
    return
  fi
  report "$name" ok "$expected, crypto layer builds"
}

# report NAME ok|FAIL TEXT : the outcome of one case, with its log when it failed.
report() {
  echo "$2 $1: $3" >"$work/$1/result"
  [ "$2" = ok ] || cat "$work/$1/log" >>"$work/$1/result"
}

v3="crypto_x25519_public_key crypto_x25519 crypto_key_exchange crypto_hchacha20"
v4="crypto_x25519_public_key crypto_x25519 crypto_chacha20_h"
make_prefix "$work/v3" 3.1.3 "$v3" "$v3"
make_prefix "$work/v4" 4.0.2 "$v4" "$v4"
# Declares the 3.x functions, but the library lacks crypto_key_exchange and crypto_hchacha20:
# once taken for 4.x, because a 3.x test program failed.
make_prefix "$work/broken" 3.1.3 "$v3" "crypto_x25519_public_key crypto_x25519"
# Both lines at once: crypto_key_exchange is there, so 4.x does not fit, and crypto_hchacha20 is
# not, so 3.x does not either.
make_prefix "$work/mixed" 4.0.2 "$v4 crypto_key_exchange" "$v4 crypto_key_exchange"
make_prefix "$work/v4pc" 4.0.2 "$v4" "$v4"
make_pc "$work/v4pc" 4.0.1
make_prefix "$work/v3pc" 3.1.3 "$v3" "$v3"
make_pc "$work/v3pc" 3.1.2

# Without a pkg-config file the version comes from the header.
check header_3 "Monocypher 3.1.3 (monocypher3)" CMAKE_PREFIX_PATH="$work/v3" &
check header_4 "Monocypher 4.0.2 (monocypher4)" CMAKE_PREFIX_PATH="$work/v4" &
check neither "fail: fits neither release line" CMAKE_PREFIX_PATH="$work/broken" &
check mixed "fail: fits neither release line" CMAKE_PREFIX_PATH="$work/mixed" &
# A pkg-config file is found through PKG_CONFIG_PATH, or through CMAKE_PREFIX_PATH alone, and
# its version wins over the header's.
check pkg_config_path "Monocypher 4.0.1 (monocypher4)" PKG_CONFIG_PATH="$work/v4pc/lib/pkgconfig" &
check pkg_config_by_prefix "Monocypher 3.1.2 (monocypher3)" CMAKE_PREFIX_PATH="$work/v3pc" &
# OpenSSL only by name: the system's libcrypto through pkg-config, whatever Monocypher there is.
if openssl_version=$(pkg-config --modversion libcrypto 2>/dev/null); then
  choice=openssl check openssl "OpenSSL $openssl_version (openssl)" CMAKE_PREFIX_PATH="$work/v3" &
fi
wait
cat "$work"/*/result
! grep -q '^FAIL' "$work"/*/result
