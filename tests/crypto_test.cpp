#include "crypto.hpp"

#include <gtest/gtest.h>

#include "hex.hpp"

#ifdef KEXBENCH_CRYPTO_SODIUM
#include <sodium.h>
#endif

namespace {

// RFC 7748, section 6.1.
constexpr const char* ALICE_SECRET =
    "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a";
constexpr const char* ALICE_PUBLIC =
    "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";
constexpr const char* BOB_SECRET =
    "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb";
constexpr const char* BOB_PUBLIC =
    "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";
constexpr const char* RAW_SHARED =
    "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
constexpr const char* KEY_EXCHANGE =
    "8e47ca376bdc7e59d2ced8107ceb2c27f4a80e8575f996baffb1a869ffcd5179";
// HChaCha20 of an all-zero key over zeros: what every low-order peer key yields.
constexpr const char* LOW_ORDER_SHARED =
    "1140704c328d1d5d0e30086cdf209dbd6a43b8f41518a11cc387b669b2ee6586";

using key = std::array<std::uint8_t, 32>;

TEST(Crypto, PublicKeysMatchRfc7748AndLeaveTheSecretUnchanged) {
    for (const auto& [secret_hex, public_hex] :
         {std::pair{ALICE_SECRET, ALICE_PUBLIC}, std::pair{BOB_SECRET, BOB_PUBLIC}}) {
        const key secret = from_hex<32>(secret_hex);
        key copy = secret;
        key public_key{};
        crypto_x25519_public_key(public_key.data(), copy.data());
        EXPECT_EQ(to_hex(public_key.data(), 32), public_hex);
        EXPECT_EQ(copy, secret) << "clamping must work on an internal copy";
    }
}

TEST(Crypto, RawX25519MatchesRfc7748) {
    key out{};
    crypto_layer_x25519(
        out.data(),
        from_hex<32>("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4").data(),
        from_hex<32>("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c").data());
    EXPECT_EQ(to_hex(out.data(), 32),
              "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");

    crypto_layer_x25519(out.data(), from_hex<32>(ALICE_SECRET).data(),
                        from_hex<32>(BOB_PUBLIC).data());
    EXPECT_EQ(to_hex(out.data(), 32), RAW_SHARED);
}

TEST(Crypto, HChaCha20MatchesXChaChaDraft) {
    key hchacha_key{};
    for (int i = 0; i < 32; ++i) hchacha_key[i] = static_cast<std::uint8_t>(i);
    key out{};
    crypto_layer_hchacha20(out.data(), hchacha_key.data(),
                           from_hex<16>("000000090000004a0000000031415927").data());
    EXPECT_EQ(to_hex(out.data(), 32),
              "82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc");
}

TEST(Crypto, KeyExchangeIsTheSameFromBothSides) {
    key alice_view{};
    key bob_view{};
    crypto_key_exchange(alice_view.data(), from_hex<32>(ALICE_SECRET).data(),
                        from_hex<32>(BOB_PUBLIC).data());
    crypto_key_exchange(bob_view.data(), from_hex<32>(BOB_SECRET).data(),
                        from_hex<32>(ALICE_PUBLIC).data());
    EXPECT_EQ(to_hex(alice_view.data(), 32), KEY_EXCHANGE);
    EXPECT_EQ(to_hex(bob_view.data(), 32), KEY_EXCHANGE);
}

// Low-order points: X25519 gives zero and the exchange must not fail or leave stale bytes.
TEST(Crypto, LowOrderPeerKeysGiveTheKeyOfTheZeroValue) {
    for (const char* peer_hex :
         {"0000000000000000000000000000000000000000000000000000000000000000",
          "0100000000000000000000000000000000000000000000000000000000000000",
          "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"}) {
        for (const char* secret_hex : {ALICE_SECRET, BOB_SECRET}) {
            key shared;
            shared.fill(0xa5);
            crypto_key_exchange(shared.data(), from_hex<32>(secret_hex).data(),
                                from_hex<32>(peer_hex).data());
            EXPECT_EQ(to_hex(shared.data(), 32), LOW_ORDER_SHARED) << "peer " << peer_hex;
        }
    }
}

TEST(Crypto, BackendNamesItself) {
    const std::string description = crypto_backend_description();
    EXPECT_TRUE(description.rfind("libsodium ", 0) == 0 || description.rfind("Monocypher ", 0) == 0)
        << description;
}

#ifdef KEXBENCH_CRYPTO_SODIUM
// The benchmark derives its first key inside a measured window, so libsodium must be initialised
// before the first call into this layer, not by it. What tells the two apart is the library's
// state before any key was derived in the process: asked then, sodium_init says 1 only if it has
// already run. So it is asked once, before any test (and after every static initialiser); asked
// inside a test, it would also say 1 when an earlier test's key had initialised it.
int sodium_init_before_any_key = -2;

class AskSodiumInitBeforeAnyKey : public ::testing::Environment {
  public:
    void SetUp() override { sodium_init_before_any_key = sodium_init(); }
};

[[maybe_unused]] ::testing::Environment* const ask_sodium_init =
    ::testing::AddGlobalTestEnvironment(new AskSodiumInitBeforeAnyKey);

TEST(Crypto, LibsodiumIsReadyBeforeTheFirstKey) {
    EXPECT_EQ(sodium_init_before_any_key, 1)
        << "0: libsodium was first initialised by the test, so the layer leaves it to a later "
           "call; -1: initialisation failed";
}
#endif

}  // namespace
