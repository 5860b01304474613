// The key-agreement interface over an installed Monocypher. 3.x provides both functions itself;
// 4.x dropped crypto_key_exchange, which is rebuilt here exactly as 3.x computes it.
#include <monocypher.h>

#include "crypto.hpp"

namespace kexbench::bench {

#ifndef KEXBENCH_MONOCYPHER_VERSION
#define KEXBENCH_MONOCYPHER_VERSION "unknown"
#endif

void crypto_layer_x25519(std::uint8_t raw_shared[32], const std::uint8_t scalar[32],
                         const std::uint8_t u_coordinate[32]) {
    crypto_x25519(raw_shared, scalar, u_coordinate);
}

void crypto_layer_hchacha20(std::uint8_t out[32], const std::uint8_t key[32],
                            const std::uint8_t input[16]) {
#ifdef KEXBENCH_MONOCYPHER_4
    crypto_chacha20_h(out, key, input);
#else
    crypto_hchacha20(out, key, input);
#endif
}

#ifdef KEXBENCH_MONOCYPHER_4
}  // namespace kexbench::bench

extern "C" void crypto_key_exchange(std::uint8_t shared_key[32],
                                    const std::uint8_t your_secret_key[32],
                                    const std::uint8_t their_public_key[32]) {
    static const std::uint8_t zero_input[16] = {};
    crypto_x25519(shared_key, your_secret_key, their_public_key);
    crypto_chacha20_h(shared_key, shared_key, zero_input);
}

namespace kexbench::bench {
#endif

namespace {

// "3.1.3", "4.0.2": digits and dots, starting with a digit. A release tarball fills the version
// in; a checkout of a tag says "__git__".
constexpr bool is_version(const char* text) {
    if (*text < '0' || *text > '9') return false;
    for (; *text != '\0'; ++text)
        if ((*text < '0' || *text > '9') && *text != '.') return false;
    return true;
}

}  // namespace

const char* crypto_backend_description() {
    if (is_version(KEXBENCH_MONOCYPHER_VERSION)) return "Monocypher " KEXBENCH_MONOCYPHER_VERSION;
    if (*KEXBENCH_MONOCYPHER_VERSION == '\0')
        return "Monocypher, version unknown (see crypto_library_sha256)";
    // Then only the library file's digest tells one build from another.
    return "Monocypher, version unknown (its files say '" KEXBENCH_MONOCYPHER_VERSION
           "'; see crypto_library_sha256)";
}

const void* crypto_x25519_code() { return reinterpret_cast<const void*>(&crypto_x25519); }

const char* crypto_x25519_implementation() { return "portable C (Monocypher has no other)"; }

}  // namespace kexbench::bench
