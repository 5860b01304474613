// The two key-agreement functions of the Monocypher 3 interface, whichever library provides them,
// plus the raw X25519 and HChaCha20 steps behind crypto_key_exchange, and what identifies the
// backend: its name, where its X25519 code is, and which implementation of it runs.
#pragma once

#include <cstdint>

extern "C" {
// X25519 public key of a 32-byte secret (clamped on an internal copy).
void crypto_x25519_public_key(std::uint8_t public_key[32], const std::uint8_t secret_key[32]);
// HChaCha20, keyed with the raw X25519 value, over 16 zero bytes. Never fails: a low-order peer
// key gives the raw value zero, as in Monocypher.
void crypto_key_exchange(std::uint8_t shared_key[32], const std::uint8_t your_secret_key[32],
                         const std::uint8_t their_public_key[32]);
}

void crypto_layer_x25519(std::uint8_t raw_shared[32], const std::uint8_t scalar[32],
                         const std::uint8_t u_coordinate[32]);
void crypto_layer_hchacha20(std::uint8_t out[32], const std::uint8_t key[32],
                            const std::uint8_t input[16]);

// For example "libsodium 1.0.18".
const char* crypto_backend_description();
// An address inside the library's X25519 code, by which the file it was loaded from is found.
const void* crypto_x25519_code();
// Which of the library's X25519 implementations runs: libsodium chooses one at run time.
const char* crypto_x25519_implementation();
