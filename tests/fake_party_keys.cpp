// The key objects of a key-object backend, for tests that fake the two free functions: a party's
// object is its secret itself, so making one is a public key and using one a key exchange, with
// no allocation of its own. The party code then does exactly the work the tests count.
#include "crypto.hpp"

namespace kexbench::bench {

CryptoPartyKey* crypto_party_key_new(std::uint8_t public_key[32],
                                     const std::uint8_t secret_key[32]) {
    crypto_x25519_public_key(public_key, secret_key);
    return reinterpret_cast<CryptoPartyKey*>(const_cast<std::uint8_t*>(secret_key));
}

void crypto_party_key_exchange(std::uint8_t shared_key[32], CryptoPartyKey* key,
                               const std::uint8_t their_public_key[32]) {
    crypto_key_exchange(shared_key, reinterpret_cast<const std::uint8_t*>(key), their_public_key);
}

void crypto_party_key_free(CryptoPartyKey*) {}

// The prepared reference is its two inputs: running it is one key exchange on them.
struct CryptoPreparedExchange {
    const std::uint8_t* secret_key;
    const std::uint8_t* their_public_key;
};

CryptoPreparedExchange* crypto_prepared_exchange_new(const std::uint8_t secret_key[32],
                                                     const std::uint8_t their_public_key[32]) {
    static CryptoPreparedExchange prepared;
    prepared = {secret_key, their_public_key};
    return &prepared;
}

void crypto_prepared_exchange_run(std::uint8_t shared_key[32], CryptoPreparedExchange* prepared) {
    crypto_key_exchange(shared_key, prepared->secret_key, prepared->their_public_key);
}

}  // namespace kexbench::bench
