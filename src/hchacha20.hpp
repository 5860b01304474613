// HChaCha20 for backends that offer none (OpenSSL): the ChaCha20 block function's 20 rounds
// without the final addition, words 0-3 and 12-15 of the state. Offers hchacha20().
#pragma once

#include <cstdint>

namespace kexbench::bench {

// The 32-byte output of HChaCha20 keyed with `key` over the 16 bytes of `input`.
void hchacha20(std::uint8_t out[32], const std::uint8_t key[32], const std::uint8_t input[16]);

}  // namespace kexbench::bench
