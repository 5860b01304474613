/*
 * Computes HChaCha20 in portable C++ on a state of sixteen 32-bit words. The key and input are
 * loaded as little-endian words, mixed in place by quarter_round, and eight of the words are
 * stored back as the output.
 */
#include "hchacha20.hpp"

#include <bit>

namespace kexbench::bench {

namespace {

std::uint32_t load_le32(const std::uint8_t* bytes) {
    // Each byte is widened to unsigned before its shift, because a plain byte promotes to signed
    // int and << 24 could reach the sign bit. Bytes 01 02 03 04 load as 0x04030201.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void store_le32(std::uint8_t* bytes, std::uint32_t word) {
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(word >> (8 * i));
}

void quarter_round(std::uint32_t* x, int a, int b, int c, int d) {
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 16);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 12);
    x[a] += x[b];
    x[d] = std::rotl(x[d] ^ x[a], 8);
    x[c] += x[d];
    x[b] = std::rotl(x[b] ^ x[c], 7);
}

}  // namespace

void hchacha20(std::uint8_t out[32], const std::uint8_t key[32], const std::uint8_t input[16]) {
    // "expand 32-byte k", the key, then the input where ChaCha20 has its counter and nonce.
    std::uint32_t x[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    for (int i = 0; i < 8; ++i) x[4 + i] = load_le32(key + 4 * i);
    for (int i = 0; i < 4; ++i) x[12 + i] = load_le32(input + 4 * i);
    for (int double_round = 0; double_round < 10; ++double_round) {
        // Four calls on the columns of the 4 x 4 state, then four on its diagonals.
        quarter_round(x, 0, 4, 8, 12);
        quarter_round(x, 1, 5, 9, 13);
        quarter_round(x, 2, 6, 10, 14);
        quarter_round(x, 3, 7, 11, 15);
        quarter_round(x, 0, 5, 10, 15);
        quarter_round(x, 1, 6, 11, 12);
        quarter_round(x, 2, 7, 8, 13);
        quarter_round(x, 3, 4, 9, 14);
    }
    // Nothing is written to out until key and input have been loaded, so out may overlap either.
    for (int i = 0; i < 4; ++i) store_le32(out + 4 * i, x[i]);
    for (int i = 0; i < 4; ++i) store_le32(out + 16 + 4 * i, x[12 + i]);
}

}  // namespace kexbench::bench
