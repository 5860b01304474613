#include "fake_crypto.hpp"

#include <cstring>

#include "crypto.hpp"

std::vector<FakeCryptoCall> fake_crypto_calls;

extern "C" void crypto_x25519_public_key(std::uint8_t public_key[32],
                                         const std::uint8_t secret_key[32]) {
    fake_crypto_calls.push_back({'p', secret_key[0], 0});
    for (int i = 0; i < 32; ++i) public_key[i] = static_cast<std::uint8_t>(secret_key[i] + 0x80);
}

extern "C" void crypto_key_exchange(std::uint8_t shared_key[32],
                                    const std::uint8_t your_secret_key[32],
                                    const std::uint8_t their_public_key[32]) {
    fake_crypto_calls.push_back({'x', your_secret_key[0], their_public_key[0]});
    for (int i = 0; i < 32; i += 2) {
        shared_key[i] = your_secret_key[0];
        shared_key[i + 1] = their_public_key[0];
    }
}

namespace kexbench::bench {

void crypto_layer_x25519(std::uint8_t raw_shared[32], const std::uint8_t*, const std::uint8_t*) {
    std::memset(raw_shared, 0, 32);
}

void crypto_layer_hchacha20(std::uint8_t out[32], const std::uint8_t*, const std::uint8_t*) {
    std::memset(out, 0, 32);
}

const char* crypto_backend_description() { return "fake"; }

const void* crypto_x25519_code() { return reinterpret_cast<const void*>(&crypto_layer_x25519); }

const char* crypto_x25519_implementation() { return "fake"; }

}  // namespace kexbench::bench
