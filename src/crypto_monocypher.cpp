// The key-agreement interface over an installed Monocypher. 3.x provides both functions itself;
// 4.x dropped crypto_key_exchange, which is rebuilt here exactly as 3.x computes it.
#include <monocypher.h>

#include "crypto.hpp"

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
extern "C" void crypto_key_exchange(std::uint8_t shared_key[32],
                                    const std::uint8_t your_secret_key[32],
                                    const std::uint8_t their_public_key[32]) {
    static const std::uint8_t zero_input[16] = {};
    crypto_x25519(shared_key, your_secret_key, their_public_key);
    crypto_chacha20_h(shared_key, shared_key, zero_input);
}
#endif

const char* crypto_backend_description() { return "Monocypher " KEXBENCH_MONOCYPHER_VERSION; }
