/*
 * Checks the X25519 and HChaCha20 layer against published answers, then the key exchange built on
 * them against fixed results. Inputs are decoded from hex into 32-byte arrays and handed over as
 * raw pointers, and most outputs are compared as hex text. Where a call might fail to write its
 * result, the output is first filled with a marker byte. The optional sections hold
 * backend-specific objects to the results of the plain functions, and ask libsodium about its
 * state before the first test derives a key.
 */
#include "crypto.hpp"

#include <gtest/gtest.h>

#include "hex.hpp"

#ifdef KEXBENCH_CRYPTO_SODIUM
#include <sodium.h>
#endif

using namespace kexbench::bench;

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
// The bare X25519 value of Alice's secret and Bob's public key, before any key derivation.
constexpr const char* RAW_SHARED =
    "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
// The result of crypto_key_exchange for the same two parties. It differs from RAW_SHARED, since
// the exchange does not hand out the bare X25519 value.
constexpr const char* KEY_EXCHANGE =
    "8e47ca376bdc7e59d2ced8107ceb2c27f4a80e8575f996baffb1a869ffcd5179";
// HChaCha20 of an all-zero key over zeros: what every low-order peer key yields.
constexpr const char* LOW_ORDER_SHARED =
    "1140704c328d1d5d0e30086cdf209dbd6a43b8f41518a11cc387b669b2ee6586";

using Key = std::array<std::uint8_t, 32>;

TEST(Crypto, PublicKeysMatchRfc7748AndLeaveTheSecretUnchanged) {
    for (const auto& [secret_hex, public_hex] :
         {std::pair{ALICE_SECRET, ALICE_PUBLIC}, std::pair{BOB_SECRET, BOB_PUBLIC}}) {
        const Key secret = from_hex<32>(secret_hex);
        // The call gets a copy so that a write to the secret shows up in the comparison with the
        // original. Clamping in place would turn Alice's first byte from 77 into 70 and her last
        // from 2a into 6a.
        Key copy = secret;
        Key public_key{};
        crypto_x25519_public_key(public_key.data(), copy.data());
        EXPECT_EQ(to_hex(public_key.data(), 32), public_hex);
        EXPECT_EQ(copy, secret) << "clamping must work on an internal copy";
    }
}

TEST(Crypto, RawX25519MatchesRfc7748) {
    Key out{};
    // The arrays from from_hex are temporaries that live until the end of the full expression, so
    // their data pointers stay valid during the call but must not be kept after it.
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

// Project Wycheproof's X25519 cases (x25519_test.json, by tcId): a normal case, points on the
// twist, small and non-canonical coordinates, and two low-order points whose value is zero.
TEST(Crypto, RawX25519MatchesWycheproof) {
    const struct {
        int id;
        const char *secret, *peer, *shared;
    } cases[] = {
        {1, "c8a9d5a91091ad851c668b0736c1c9a02936c0d3ad62670858088047ba057475",
         "504a36999f489cd2fdbc08baff3d88fa00569ba986cba22548ffde80f9806829",
         "436a2c040cf45fea9b29a0cb81b1f41458f863d0d61b453d0a982720d6d61320"},
        {2, "d85d8c061a50804ac488ad774ac716c3f5ba714b2712e048491379a500211958",
         "63aa40c6e38346c5caf23a6df0a5e6c80889a08647e551b3563449befcfc9733",
         "279df67a7c4611db4708a0e8282b195e5ac0ed6f4b2f292c6fbd0acac30d1332"},
        {7, "d03edde9f3e7b799045f9ac3793d4a9277dadeadc41bec0290f81f744f73775f",
         "0200000000000000000000000000000000000000000000000000000000000000",
         "b87a1722cc6c1e2feecb54e97abd5a22acc27616f78f6e315fd2b73d9f221e57"},
        {9, "e0ed78e6ee02f08bec1c15d66fbbe5b83ffc37ea14e1512cc1bd4b2ea6d8066f",
         "ff00000000000000000000000000000000000000000000000000000000000000",
         "e703bc8aa94b7d87ba34e2678353d12cdaaa1a97b5ca3e1b8c060c4636087f07"},
        {22, "68e134092e94e622c8a0cd18aff55be23dabd994ebdee982d90601f6f0f4b369",
         "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff1f",
         "74bfc15e5597e9f5193f941e10a5c008fc89f051392723886a4a8fe5093a7354"},
        {26, "806e7f26ca3246de8182946cbed09f52b95da626c823c7b50450001a47b7b252",
         "edfffffffffffffffffffffffffffeffffffffffffffffffffffffffffffff7f",
         "bca4a0724f5c1feb184078448c898c8620e7caf81f64cca746f557dff2498859"},
        {30, "d02456e456911d3c6cd054933199807732dfdc958642ad1aebe900c793bef24a",
         "eaffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
         "07ba5fcbda21a9a17845c401492b10e6de0a168d5c94b606694c11bac39bea41"},
        {31, "88227494038f2bb811d47805bcdf04a2ac585ada7f2f23389bfd4658f9ddd45e",
         "0000000000000000000000000000000000000000000000000000000000000000",
         "0000000000000000000000000000000000000000000000000000000000000000"},
        {32, "48232e8972b61c7e61930eb9450b5070eae1c670475685541f0476217e48184f",
         "0100000000000000000000000000000000000000000000000000000000000000",
         "0000000000000000000000000000000000000000000000000000000000000000"},
    };
    for (const auto& c : cases) {
        Key out;
        // The marker bytes make an untouched output visible. Without them, a call that returned
        // early on a low-order point could pass tcId 31 and 32 merely because the buffer was
        // already zero.
        out.fill(0xa5);
        crypto_layer_x25519(out.data(), from_hex<32>(c.secret).data(), from_hex<32>(c.peer).data());
        EXPECT_EQ(to_hex(out.data(), 32), c.shared) << "tcId " << c.id;
    }
}

TEST(Crypto, HChaCha20MatchesXChaChaDraft) {
    Key hchacha_key{};
    // The key is the byte sequence 00, 01, up to 1f.
    for (int i = 0; i < 32; ++i) hchacha_key[i] = static_cast<std::uint8_t>(i);
    Key out{};
    crypto_layer_hchacha20(out.data(), hchacha_key.data(),
                           from_hex<16>("000000090000004a0000000031415927").data());
    EXPECT_EQ(to_hex(out.data(), 32),
              "82413b4227b27bfed30e42508a877d73a0f9e4d58a74a853c12ec41326d3ecdc");
}

// Each side combines its own secret with the other's public key. Both views are compared with a
// fixed value and not just with each other, so a mistake that both sides share is still caught.
TEST(Crypto, KeyExchangeIsTheSameFromBothSides) {
    Key alice_view{};
    Key bob_view{};
    crypto_key_exchange(alice_view.data(), from_hex<32>(ALICE_SECRET).data(),
                        from_hex<32>(BOB_PUBLIC).data());
    crypto_key_exchange(bob_view.data(), from_hex<32>(BOB_SECRET).data(),
                        from_hex<32>(ALICE_PUBLIC).data());
    EXPECT_EQ(to_hex(alice_view.data(), 32), KEY_EXCHANGE);
    EXPECT_EQ(to_hex(bob_view.data(), 32), KEY_EXCHANGE);
}

// Low-order points: X25519 gives zero and the exchange must not fail or leave stale bytes.
TEST(Crypto, LowOrderPeerKeysGiveTheKeyOfTheZeroValue) {
    // The peers are the coordinates 0, 1 and p - 1, little-endian, where p = 2^255 - 19 ends its
    // low byte in ed, hence ec here. Clamped secrets are multiples of 8, which sends these points
    // to zero whatever the secret, so both secrets must give the same key.
    for (const char* peer_hex :
         {"0000000000000000000000000000000000000000000000000000000000000000",
          "0100000000000000000000000000000000000000000000000000000000000000",
          "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"}) {
        for (const char* secret_hex : {ALICE_SECRET, BOB_SECRET}) {
            Key shared;
            shared.fill(0xa5);
            crypto_key_exchange(shared.data(), from_hex<32>(secret_hex).data(),
                                from_hex<32>(peer_hex).data());
            EXPECT_EQ(to_hex(shared.data(), 32), LOW_ORDER_SHARED) << "peer " << peer_hex;
        }
    }
}

TEST(Crypto, BackendNamesItself) {
    const std::string description = crypto_backend_description();
    // rfind with position 0 can match at the start alone, so this is a prefix test. The trailing
    // space keeps a longer word that merely begins with the name from matching.
    EXPECT_TRUE(description.rfind("libsodium ", 0) == 0 ||
                description.rfind("Monocypher ", 0) == 0 || description.rfind("OpenSSL ", 0) == 0)
        << description;
}

#ifdef KEXBENCH_CRYPTO_OPENSSL
// The party's key object gives the free functions' public key and shared keys, low-order peers
// included, and leaves the secret as it was.
TEST(Crypto, PartyKeyObjectsGiveTheFreeFunctionsKeys) {
    for (const auto& [secret_hex, public_hex] :
         {std::pair{ALICE_SECRET, ALICE_PUBLIC}, std::pair{BOB_SECRET, BOB_PUBLIC}}) {
        const Key secret = from_hex<32>(secret_hex);
        Key copy = secret;
        Key public_key{};
        CryptoPartyKey* object = crypto_party_key_new(public_key.data(), copy.data());
        // A null object ends the test here, before the exchanges below would use it.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(to_hex(public_key.data(), 32), public_hex);
        EXPECT_EQ(copy, secret);
        // One object serves three exchanges in a row, so state left over from one peer would spoil
        // the next. The list also pairs each secret with its own public key.
        for (const char* peer_hex :
             {ALICE_PUBLIC, BOB_PUBLIC,
              "0100000000000000000000000000000000000000000000000000000000000000"}) {
            Key from_object, from_bytes;
            from_object.fill(0xa5);
            crypto_party_key_exchange(from_object.data(), object, from_hex<32>(peer_hex).data());
            crypto_key_exchange(from_bytes.data(), secret.data(), from_hex<32>(peer_hex).data());
            EXPECT_EQ(from_object, from_bytes) << "peer " << peer_hex;
        }
        // The object is released after its last exchange. The checks in the loop are EXPECTs, so a
        // mismatch still reaches this call.
        crypto_party_key_free(object);
    }
}

// The reference's prepared exchange gives the free function's shared key, run after run.
TEST(Crypto, APreparedExchangeGivesTheFreeFunctionsKeyEveryTime) {
    const Key secret = from_hex<32>(ALICE_SECRET), peer = from_hex<32>(BOB_PUBLIC);
    Key expected;
    crypto_key_exchange(expected.data(), secret.data(), peer.data());
    CryptoPreparedExchange* prepared = crypto_prepared_exchange_new(secret.data(), peer.data());
    ASSERT_NE(prepared, nullptr);
    for (int run = 0; run < 3; ++run) {
        Key shared;
        // Refilled on each pass, so a run that writes nothing cannot pass on the key left by the
        // run before.
        shared.fill(0xa5);
        crypto_prepared_exchange_run(shared.data(), prepared);
        EXPECT_EQ(shared, expected) << "run " << run;
    }
}
#endif

#ifdef KEXBENCH_CRYPTO_SODIUM
// The benchmark derives its first key inside a measured window, so libsodium must be initialised
// before the first call into this layer, not by it. What tells the two apart is the library's
// state before any key was derived in the process: asked then, sodium_init says 1 only if it has
// already run. So it is asked once, before any test (and after every static initialiser); asked
// inside a test, it would also say 1 when an earlier test's key had initialised it.
int sodium_init_before_any_key = -2;

// googletest calls an environment's SetUp inside RUN_ALL_TESTS, after static initialisation and
// before the first test, which is the one moment when the answer is meaningful.
class AskSodiumInitBeforeAnyKey : public ::testing::Environment {
  public:
    // sodium_init returns 0 when this very call did the initialising, 1 when it had been done
    // already and -1 on failure. The starting value -2 is none of these, so it would show that
    // SetUp never ran.
    void SetUp() override { sodium_init_before_any_key = sodium_init(); }
};

// Initialising this variable is what registers the environment, which has to happen before
// RUN_ALL_TESTS. The pointer itself is not read again, and googletest takes ownership of the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const ask_sodium_init =
    ::testing::AddGlobalTestEnvironment(new AskSodiumInitBeforeAnyKey);

TEST(Crypto, LibsodiumIsReadyBeforeTheFirstKey) {
    // Compares the stored answer instead of calling sodium_init here, so the result does not
    // depend on test order or filtering.
    EXPECT_EQ(sodium_init_before_any_key, 1)
        << "0: libsodium was first initialised by the test, so the layer leaves it to a later "
           "call; -1: initialisation failed";
}
#endif

}  // namespace
