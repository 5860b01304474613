#include "reference_exchange.hpp"

#include "core_clock_probe.hpp"
#include "crypto.hpp"

namespace kexbench::bench {

namespace {

// RFC 7748's first X25519 test vector: public values, so the reference computes nothing secret.
constexpr std::uint8_t kReferenceScalar[32] = {
    0xa5, 0x46, 0xe3, 0x6b, 0xf0, 0x52, 0x7c, 0x9d, 0x3b, 0x16, 0x15, 0x4b, 0x82, 0x46, 0x5e, 0xdd,
    0x62, 0x14, 0x4c, 0x0a, 0xc1, 0xfc, 0x5a, 0x18, 0x50, 0x6a, 0x22, 0x44, 0xba, 0x44, 0x9a, 0xc4};
constexpr std::uint8_t kReferencePoint[32] = {
    0xe6, 0xdb, 0x68, 0x67, 0x58, 0x30, 0x30, 0xdb, 0x35, 0x94, 0xc1, 0xa4, 0x24, 0xb1, 0x5f, 0x7c,
    0x72, 0x66, 0x24, 0xec, 0x26, 0xb3, 0x35, 0x3b, 0x10, 0xa9, 0x03, 0xa6, 0xd0, 0xab, 0x1c, 0x4c};

#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
// A key-object backend's derivations make and free objects, whose cost follows the heap a run
// left behind (it moved by N, 4 % over the counts with OpenSSL 3.0): the reference is a
// derivation on a context prepared once instead, the X25519 arithmetic and the step after it.
// Made by the first reading before its window opens: the window holds the derivation alone, and
// no first-use check of a local static.
CryptoPreparedExchange* prepared_reference = nullptr;
#endif

std::uint64_t reference_exchanges(std::uint64_t exchanges) {
    std::uint8_t shared_key[32];
    std::uint64_t digest = 0;
    for (std::uint64_t i = 0; i < exchanges; ++i) {
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
        crypto_prepared_exchange_run(shared_key, prepared_reference);
#else
        crypto_key_exchange(shared_key, kReferenceScalar, kReferencePoint);
#endif
        digest += shared_key[0];
    }
    return digest;
}

}  // namespace

std::uint64_t time_reference_exchange() {
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
    if (prepared_reference == nullptr)
        prepared_reference = crypto_prepared_exchange_new(kReferenceScalar, kReferencePoint);
#endif
    return ticks_of(reference_exchanges, kReferenceExchanges);
}

}  // namespace kexbench::bench
