// run_protocol and the party operations against a scripted device and a recording crypto layer,
// so that every device read and every crypto call of a run can be checked in order.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fake_crypto.hpp"
#include "fake_device_io.hpp"
#include "party.hpp"

using namespace kexbench::bench;

namespace {

constexpr std::uint64_t UNTOUCHED = 0xdeadbeefdeadbeefu;

class RunProtocol : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_fake_device();
        fake_crypto_calls.clear();
        results.fill(UNTOUCHED);
    }
    std::array<std::uint64_t, RUNS> results{};
};

// The fake device serves bytes 1, 2, 3, ..., so party i of the first run draws a secret whose
// first byte is 1 + 32 i.
std::uint8_t secret_tag(int party_index) { return static_cast<std::uint8_t>(1 + 32 * party_index); }
std::uint8_t public_tag(int party_index) {
    return static_cast<std::uint8_t>(secret_tag(party_index) + 0x80);
}

TEST_F(RunProtocol, ThreePartiesGenerateAllKeysThenDeriveEveryOrderedPair) {
    EXPECT_EQ(run_protocol(3, results.data(), 7), 0);

    EXPECT_EQ(fake_device.read_requests, (std::vector<std::size_t>{32, 32, 32}));
    const std::vector<std::pair<int, int>> expected_exchanges = {{0, 1}, {0, 2}, {1, 0},
                                                                 {1, 2}, {2, 0}, {2, 1}};
    ASSERT_EQ(fake_crypto_calls.size(), 3 + expected_exchanges.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(fake_crypto_calls[i].function, 'p');
        EXPECT_EQ(fake_crypto_calls[i].secret_tag, secret_tag(i));
    }
    for (std::size_t k = 0; k < expected_exchanges.size(); ++k) {
        const auto [a, b] = expected_exchanges[k];
        const FakeCryptoCall& call = fake_crypto_calls[3 + k];
        EXPECT_EQ(call.function, 'x');
        EXPECT_EQ(call.secret_tag, secret_tag(a)) << "exchange " << k;
        EXPECT_EQ(call.public_tag, public_tag(b)) << "exchange " << k;
    }
}

TEST_F(RunProtocol, WritesOnlyItsOwnEntry) {
    for (const int parties : {-5, -1, 0, 1, 3}) {
        results.fill(UNTOUCHED);
        EXPECT_EQ(run_protocol(parties, results.data(), 5), 0);
        for (int i = 0; i < RUNS; ++i) {
            if (i == 5) {
                EXPECT_NE(results[i], UNTOUCHED) << parties << " parties";
            } else {
                ASSERT_EQ(results[i], UNTOUCHED) << parties << " parties, entry " << i;
            }
        }
    }
}

TEST_F(RunProtocol, NoPartiesTouchNeitherDeviceNorCrypto) {
    for (const int parties : {0, -1, -100}) {
        run_protocol(parties, results.data(), 0);
        EXPECT_EQ(fake_device.open_attempts, 0) << parties;
        EXPECT_TRUE(fake_crypto_calls.empty()) << parties;
    }
}

TEST_F(RunProtocol, OnePartyDerivesNothing) {
    run_protocol(1, results.data(), 0);
    ASSERT_EQ(fake_crypto_calls.size(), 1u);
    EXPECT_EQ(fake_crypto_calls[0].function, 'p');
}

TEST_F(RunProtocol, EveryRunDrawsFreshSecrets) {
    run_protocol(3, results.data(), 0);
    run_protocol(3, results.data(), 1);
    EXPECT_EQ(fake_device.bytes_served, 2u * 3 * 32);
    EXPECT_EQ(fake_device.open_attempts, 1);
    // Run 2's parties use bytes 97 onwards.
    EXPECT_EQ(fake_crypto_calls[9].function, 'p');
    EXPECT_EQ(fake_crypto_calls[9].secret_tag, 97);
}

TEST_F(RunProtocol, PartyFillsItsSlotsInCallOrderAndLeavesTheLastOneUnwritten) {
    party* parties[3];
    for (int i = 0; i < 3; ++i) {
        parties[i] = new party;
        party_init(parties[i], 3, i);
        EXPECT_EQ(parties[i]->id, i);
        EXPECT_EQ(parties[i]->key_count, 0);
    }
    std::uint8_t* last_slot = parties[1]->shared_keys[2];
    std::fill(last_slot, last_slot + KEY_SIZE, std::uint8_t{0x55});

    party_exchange(parties[1], parties[0]);
    party_exchange(parties[1], parties[2]);

    EXPECT_EQ(parties[1]->key_count, 2);
    EXPECT_EQ(parties[1]->shared_keys[0][0], secret_tag(1));
    EXPECT_EQ(parties[1]->shared_keys[0][1], public_tag(0));
    EXPECT_EQ(parties[1]->shared_keys[1][1], public_tag(2));
    EXPECT_EQ(last_slot[0], 0x55);
    for (party* p : parties) party_free(p, 3);
}

TEST_F(RunProtocol, IdIsTruncatedToEightBits) {
    party* p = new party;
    party_init(p, 1, 257);
    EXPECT_EQ(p->id, 1);
    party_free(p, 1);
}

}  // namespace
