// The OpenSSL backend against libsodium's own calls on random keys: the same public keys, the same
// shared keys through the party's key objects and through the raw-key functions, and the same
// HChaCha20. Random keys reach what fixed vectors may not (a carry in a rare limb, say).
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>

#include "crypto.hpp"
#include "hex.hpp"

using namespace kexbench::bench;

namespace {

using Key = std::array<std::uint8_t, 32>;
constexpr int PAIRS = 10000;

Key random_key() {
    Key bytes;
    randombytes_buf(bytes.data(), bytes.size());
    return bytes;
}

// What libsodium's layer gives: X25519 (zero where libsodium refuses the value), then HChaCha20.
Key sodium_shared(const Key& secret, const Key& peer) {
    static const std::uint8_t zeros[16] = {};
    Key raw{};
    if (crypto_scalarmult_curve25519(raw.data(), secret.data(), peer.data()) != 0) raw.fill(0);
    Key shared;
    crypto_core_hchacha20(shared.data(), zeros, raw.data(), nullptr);
    return shared;
}

TEST(OpensslAgainstSodium, GiveTheSameKeysOnRandomPairs) {
    ASSERT_GE(sodium_init(), 0);
    int differing = 0;
    for (int pair = 0; pair < PAIRS && differing < 5; ++pair) {
        const Key alice = random_key(), bob = random_key();
        Key alice_public, bob_public, expected_alice_public, expected_bob_public;
        CryptoPartyKey* alice_key = crypto_party_key_new(alice_public.data(), alice.data());
        CryptoPartyKey* bob_key = crypto_party_key_new(bob_public.data(), bob.data());
        crypto_scalarmult_curve25519_base(expected_alice_public.data(), alice.data());
        crypto_scalarmult_curve25519_base(expected_bob_public.data(), bob.data());

        Key alice_view, bob_view, raw_key_view, raw_public;
        crypto_party_key_exchange(alice_view.data(), alice_key, bob_public.data());
        crypto_party_key_exchange(bob_view.data(), bob_key, alice_public.data());
        crypto_key_exchange(raw_key_view.data(), alice.data(), bob_public.data());
        crypto_x25519_public_key(raw_public.data(), bob.data());
        crypto_party_key_free(alice_key);
        crypto_party_key_free(bob_key);

        const Key expected = sodium_shared(alice, expected_bob_public);
        const bool same = alice_public == expected_alice_public &&
                          bob_public == expected_bob_public && raw_public == expected_bob_public &&
                          alice_view == expected && bob_view == expected &&
                          raw_key_view == expected;
        if (!same) {
            ++differing;
            ADD_FAILURE() << "pair " << pair << ": secrets " << to_hex(alice.data(), 32) << " and "
                          << to_hex(bob.data(), 32);
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST(OpensslAgainstSodium, HChaCha20IsLibsodiumsOnRandomInputs) {
    ASSERT_GE(sodium_init(), 0);
    for (int i = 0; i < PAIRS; ++i) {
        const Key hchacha_key = random_key();
        std::uint8_t input[16];
        randombytes_buf(input, sizeof input);
        Key ours, theirs;
        crypto_layer_hchacha20(ours.data(), hchacha_key.data(), input);
        crypto_core_hchacha20(theirs.data(), input, hchacha_key.data(), nullptr);
        ASSERT_EQ(ours, theirs) << "key " << to_hex(hchacha_key.data(), 32) << ", input "
                                << to_hex(input, 16);
    }
}

}  // namespace
