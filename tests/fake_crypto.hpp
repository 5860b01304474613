// A recording stand-in for the crypto layer: a public key is its secret with every byte + 0x80,
// and a shared key is the pair (own secret's first byte, peer public's first byte) repeated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FakeCryptoCall {
    char function;            // 'p' public key, 'x' key exchange
    std::uint8_t secret_tag;  // first byte of the secret used
    std::uint8_t public_tag;  // first byte of the peer public key used ('x' only)
};

extern std::vector<FakeCryptoCall> fake_crypto_calls;
