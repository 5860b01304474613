// The two key-agreement functions of the Monocypher 3 interface, whichever library provides them,
// plus the raw X25519 and HChaCha20 steps behind crypto_key_exchange, the per-party key objects
// of libraries used through them (OpenSSL), and what identifies the backend: its name, where
// its X25519 code is, and which implementation of it runs.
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

namespace kexbench::bench {

void crypto_layer_x25519(std::uint8_t raw_shared[32], const std::uint8_t scalar[32],
                         const std::uint8_t u_coordinate[32]);
void crypto_layer_hchacha20(std::uint8_t out[32], const std::uint8_t key[32],
                            const std::uint8_t input[16]);

// A party's key as a library holds it between derivations, for backends whose careful use is an
// object made once per key (OpenSSL's EVP_PKEY; KEXBENCH_CRYPTO_KEY_OBJECTS is then defined).
// The free-function libraries have none, and the party calls the two functions above.
struct CryptoPartyKey;
// Makes the object of a 32-byte secret and writes its public key. Allocation failure throws
// std::bad_alloc; a library that fails otherwise stops the process with its reason.
CryptoPartyKey* crypto_party_key_new(std::uint8_t public_key[32],
                                     const std::uint8_t secret_key[32]);
// crypto_key_exchange's result for the object's secret and the peer's public key, the objects
// the library needs for the peer made and released within the call.
void crypto_party_key_exchange(std::uint8_t shared_key[32], CryptoPartyKey* key,
                               const std::uint8_t their_public_key[32]);
void crypto_party_key_free(CryptoPartyKey* key);

// The reference exchange of a key-object backend: a derivation on a context prepared once for
// fixed keys, then the step after X25519. Nothing is made or freed when it runs, so its cost
// follows the core's state and not the heap's, which a run's objects leave different at each N.
struct CryptoPreparedExchange;
// Allocation failure throws std::bad_alloc; a library that fails otherwise stops the process.
CryptoPreparedExchange* crypto_prepared_exchange_new(const std::uint8_t secret_key[32],
                                                     const std::uint8_t their_public_key[32]);
void crypto_prepared_exchange_run(std::uint8_t shared_key[32], CryptoPreparedExchange* prepared);

// For example "libsodium 1.0.18".
const char* crypto_backend_description();
// An address inside the library's X25519 code, by which the file it was loaded from is found.
const void* crypto_x25519_code();
// Which of the library's X25519 implementations runs: libsodium and OpenSSL choose at run time.
const char* crypto_x25519_implementation();

}  // namespace kexbench::bench
