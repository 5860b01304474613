// Hex strings to byte arrays and back, for writing published test vectors as they are printed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

template <std::size_t N>
std::array<std::uint8_t, N> from_hex(std::string_view hex) {
    std::array<std::uint8_t, N> bytes{};
    if (hex.size() != 2 * N) throw std::invalid_argument("hex string of wrong length");
    for (std::size_t i = 0; i < N; ++i) {
        bytes[i] =
            static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    }
    return bytes;
}

inline std::string to_hex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < size; ++i) {
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 15];
    }
    return hex;
}
