// The reference read before each run: exactly one key exchange between two counter reads, on the
// same public inputs every time, with a fake exchange of known cost on a virtual counter.
#include "reference_exchange.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "crypto.hpp"
#include "virtual_cycle_counter.hpp"

using namespace kexbench::bench;

namespace {

constexpr std::uint64_t EXCHANGE_TICKS = 80'000;
std::vector<std::array<std::uint8_t, 64>> exchanges;  // each call's scalar, then point

}  // namespace

extern "C" void crypto_key_exchange(std::uint8_t shared_key[32],
                                    const std::uint8_t your_secret_key[32],
                                    const std::uint8_t their_public_key[32]) {
    std::array<std::uint8_t, 64> inputs{};
    std::memcpy(inputs.data(), your_secret_key, 32);
    std::memcpy(inputs.data() + 32, their_public_key, 32);
    exchanges.push_back(inputs);
    std::memset(shared_key, 0, 32);
    VirtualCycleCounter::advance(EXCHANGE_TICKS);
}

#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
// The faked key objects make public keys through it; the reference, prepared once, makes none.
extern "C" void crypto_x25519_public_key(std::uint8_t public_key[32], const std::uint8_t[32]) {
    std::memset(public_key, 0, 32);
}
#endif

namespace {

TEST(ReferenceExchange, TimesOneExchangeOnTheSamePublicInputsBetweenTwoCounterReads) {
    const VirtualCycleCounter counter(1ull << 40);
    if (!counter.active()) GTEST_SKIP() << counter.unavailable_reason();
    exchanges.clear();
    for (int reading = 0; reading < 3; ++reading) {
        const std::uint64_t reads_before = VirtualCycleCounter::reads();
        EXPECT_EQ(time_reference_exchange(), EXCHANGE_TICKS * kReferenceExchanges);
        EXPECT_EQ(VirtualCycleCounter::reads() - reads_before, 2u) << "one read each side";
    }
    ASSERT_EQ(exchanges.size(), 3 * kReferenceExchanges);
    // RFC 7748's first X25519 test vector: a scalar starting a5 46 e3, a point starting e6 db 68.
    EXPECT_EQ(exchanges[0][0], 0xa5);
    EXPECT_EQ(exchanges[0][2], 0xe3);
    EXPECT_EQ(exchanges[0][32], 0xe6);
    EXPECT_EQ(exchanges[0][63], 0x4c);
    EXPECT_EQ(exchanges[1], exchanges[0]);
    EXPECT_EQ(exchanges[2], exchanges[0]);
}

}  // namespace
