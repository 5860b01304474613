// The key-agreement interface over libsodium. This file includes no other crypto header:
// libsodium and Monocypher 3 define clashing symbols.
#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "crypto.hpp"

namespace kexbench::bench {

namespace {

// sodium_init picks the fastest implementation for this CPU, so it has to run before the first
// key is derived and never inside a measured window; a static initialiser guarantees both for
// every program that links this layer.
[[maybe_unused]] const bool sodium_ready = [] {
    if (sodium_init() < 0) {
        std::fputs("kexbench: libsodium could not be initialised (sodium_init failed)\n", stderr);
        std::_Exit(1);
    }
    return true;
}();

const std::uint8_t kHChaChaZeroInput[16] = {};

}  // namespace

void crypto_layer_x25519(std::uint8_t raw_shared[32], const std::uint8_t scalar[32],
                         const std::uint8_t u_coordinate[32]) {
    // libsodium refuses a low-order point and may leave the output untouched; X25519's value
    // there is zero, which is what Monocypher returns.
    if (crypto_scalarmult_curve25519(raw_shared, scalar, u_coordinate) != 0) {
        std::memset(raw_shared, 0, 32);
    }
}

void crypto_layer_hchacha20(std::uint8_t out[32], const std::uint8_t key[32],
                            const std::uint8_t input[16]) {
    crypto_core_hchacha20(out, input, key, nullptr);
}

}  // namespace kexbench::bench

extern "C" void crypto_x25519_public_key(std::uint8_t public_key[32],
                                         const std::uint8_t secret_key[32]) {
    crypto_scalarmult_curve25519_base(public_key, secret_key);
}

extern "C" void crypto_key_exchange(std::uint8_t shared_key[32],
                                    const std::uint8_t your_secret_key[32],
                                    const std::uint8_t their_public_key[32]) {
    std::uint8_t raw_shared[32];
    kexbench::bench::crypto_layer_x25519(raw_shared, your_secret_key, their_public_key);
    kexbench::bench::crypto_layer_hchacha20(shared_key, raw_shared,
                                            kexbench::bench::kHChaChaZeroInput);
}

namespace kexbench::bench {

const char* crypto_backend_description() {
    static const std::string description = std::string("libsodium ") + sodium_version_string();
    return description.c_str();
}

const void* crypto_x25519_code() {
    return reinterpret_cast<const void*>(&crypto_scalarmult_curve25519);
}

// sodium_init chose sandy2x, the AVX code, when sodium_runtime_has_avx() said yes (libsodium
// 1.0.18, x86-64 builds with its assembly), and the portable ref10 otherwise.
const char* crypto_x25519_implementation() {
    return sodium_runtime_has_avx() ? "sandy2x (AVX, chosen at run time)"
                                    : "ref10 (portable, chosen at run time: no AVX reported)";
}

}  // namespace kexbench::bench
