// The key-agreement interface over OpenSSL 3's public X25519 interface (EVP_PKEY). A party's key
// is an object made once from its 32 bytes; each derivation makes the peer's public key object
// and a derivation context, as a careful user does. OpenSSL has no public HChaCha20: the step
// after X25519 is hchacha20.cpp.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/proverr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "crypto.hpp"
#include "hchacha20.hpp"

namespace kexbench::bench {

namespace {

const std::uint8_t kHChaChaZeroInput[16] = {};

struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeContext {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using KeyObject = std::unique_ptr<EVP_PKEY, FreeKey>;
using DeriveContext = std::unique_ptr<EVP_PKEY_CTX, FreeContext>;

// An allocation that failed inside OpenSSL throws std::bad_alloc, as the rest of the program's
// do; any other failure is the library's, and stops the process with its reason.
[[noreturn]] void failed(const char* step) {
    const int saved_errno = errno;
    bool out_of_memory = false;
    unsigned long first = 0;
    for (unsigned long error; (error = ERR_get_error()) != 0;) {
        if (first == 0) first = error;
        if (ERR_GET_REASON(error) == ERR_R_MALLOC_FAILURE) out_of_memory = true;
    }
    // Under memory pressure OpenSSL 3.0 often names another reason (a fetch that failed reads as
    // "unsupported"); the allocation's ENOMEM is what tells.
    if (out_of_memory || saved_errno == ENOMEM) throw std::bad_alloc();
    char reason[256] = "no reason given";
    if (first != 0) ERR_error_string_n(first, reason, sizeof reason);
    std::fprintf(stderr, "kexbench: OpenSSL could not %s (%s)\n", step, reason);
    std::_Exit(1);
}

KeyObject private_key_object(const std::uint8_t secret_key[32]) {
    // OpenSSL keeps the raw bytes and clamps a copy when it derives, and computes the public key
    // here, once per object.
    KeyObject key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, secret_key, 32));
    if (!key) failed("make an X25519 key object from 32 secret bytes");
    return key;
}

void write_public_key(std::uint8_t public_key[32], EVP_PKEY* key) {
    std::size_t length = 32;
    if (EVP_PKEY_get_raw_public_key(key, public_key, &length) != 1 || length != 32)
        failed("read the public key of an X25519 key object");
}

// Whether the derivation failed because the X25519 value is zero, the one failure that is the
// peer key's (a low-order point), not the library's.
bool zero_value_refused() {
    const unsigned long error = ERR_peek_last_error();
    if (ERR_GET_LIB(error) != ERR_LIB_PROV ||
        ERR_GET_REASON(error) != PROV_R_FAILED_DURING_DERIVATION)
        return false;
    ERR_clear_error();
    return true;
}

KeyObject public_key_object(const std::uint8_t public_key[32]) {
    KeyObject key(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, public_key, 32));
    if (!key) failed("make an X25519 key object from a 32-byte public key");
    return key;
}

// A context ready to derive own's value with peer.
DeriveContext derive_context(EVP_PKEY* own, EVP_PKEY* peer) {
    DeriveContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, own, nullptr));
    if (!context) failed("make an X25519 derivation context");
    if (EVP_PKEY_derive_init(context.get()) != 1) failed("start an X25519 derivation");
    if (EVP_PKEY_derive_set_peer(context.get(), peer) != 1)
        failed("set the peer of an X25519 derivation");
    return context;
}

void raw_x25519(std::uint8_t raw_shared[32], EVP_PKEY* own, const std::uint8_t their_public[32]) {
    const KeyObject peer = public_key_object(their_public);
    const DeriveContext context = derive_context(own, peer.get());
    std::size_t length = 32;
    if (EVP_PKEY_derive(context.get(), raw_shared, &length) != 1) {
        // OpenSSL refuses the zero value; X25519's value there is zero, which is what Monocypher
        // returns and libsodium's layer gives.
        if (!zero_value_refused()) failed("derive an X25519 shared secret");
        std::memset(raw_shared, 0, 32);
    } else if (length != 32) {
        failed("derive a 32-byte X25519 shared secret");
    }
}

void key_exchange(std::uint8_t shared_key[32], EVP_PKEY* own, const std::uint8_t their_public[32]) {
    std::uint8_t raw_shared[32];
    raw_x25519(raw_shared, own, their_public);
    hchacha20(shared_key, raw_shared, kHChaChaZeroInput);
}

// OpenSSL loads its default provider and fills its method caches on first use, once per
// process; done at load time, as sodium_init is, so that the first measured run does not pay it.
// No configuration file is read: the code measured is the built-in default provider's, the one
// crypto_code names, whatever openssl.cnf loads (and OpenSSL 3.0 crashes loading it when an
// allocation fails). It also goes on with a default library context whose allocation failed,
// and crashes at its first lock: that context is asked for first, and its absence stops us.
[[maybe_unused]] const bool openssl_ready = [] {
    if (OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) != 1 ||
        OSSL_LIB_CTX_get0_global_default() == nullptr) {
        std::fputs("kexbench: out of memory; stopping\n", stderr);
        std::_Exit(1);
    }
    try {
        const std::uint8_t secret[32] = {9};
        std::uint8_t public_key[32];
        std::uint8_t shared[32];
        CryptoPartyKey* key = crypto_party_key_new(public_key, secret);
        crypto_party_key_exchange(shared, key, public_key);
        crypto_party_key_free(key);
    } catch (const std::bad_alloc&) {
        std::fputs("kexbench: out of memory; stopping\n", stderr);
        std::_Exit(1);
    }
    return true;
}();

}  // namespace

// The party's key is OpenSSL's own object: no wrapper of ours to allocate.
CryptoPartyKey* crypto_party_key_new(std::uint8_t public_key[32],
                                     const std::uint8_t secret_key[32]) {
    KeyObject key = private_key_object(secret_key);
    write_public_key(public_key, key.get());
    return reinterpret_cast<CryptoPartyKey*>(key.release());
}

void crypto_party_key_exchange(std::uint8_t shared_key[32], CryptoPartyKey* key,
                               const std::uint8_t their_public_key[32]) {
    key_exchange(shared_key, reinterpret_cast<EVP_PKEY*>(key), their_public_key);
}

void crypto_party_key_free(CryptoPartyKey* key) { EVP_PKEY_free(reinterpret_cast<EVP_PKEY*>(key)); }

struct CryptoPreparedExchange {
    KeyObject own;
    KeyObject peer;
    DeriveContext context;
};

CryptoPreparedExchange* crypto_prepared_exchange_new(const std::uint8_t secret_key[32],
                                                     const std::uint8_t their_public_key[32]) {
    auto prepared = std::make_unique<CryptoPreparedExchange>();
    prepared->own = private_key_object(secret_key);
    prepared->peer = public_key_object(their_public_key);
    prepared->context = derive_context(prepared->own.get(), prepared->peer.get());
    return prepared.release();
}

void crypto_prepared_exchange_run(std::uint8_t shared_key[32], CryptoPreparedExchange* prepared) {
    std::uint8_t raw_shared[32];
    std::size_t length = 32;
    if (EVP_PKEY_derive(prepared->context.get(), raw_shared, &length) != 1 || length != 32)
        failed("derive an X25519 shared secret on a prepared context");
    hchacha20(shared_key, raw_shared, kHChaChaZeroInput);
}

// The raw-key functions make the secret's object at every call, which computes its public key
// again: what a derivation costs a user who keeps only raw bytes.
void crypto_layer_x25519(std::uint8_t raw_shared[32], const std::uint8_t scalar[32],
                         const std::uint8_t u_coordinate[32]) {
    raw_x25519(raw_shared, private_key_object(scalar).get(), u_coordinate);
}

void crypto_layer_hchacha20(std::uint8_t out[32], const std::uint8_t key[32],
                            const std::uint8_t input[16]) {
    hchacha20(out, key, input);
}

}  // namespace kexbench::bench

extern "C" void crypto_x25519_public_key(std::uint8_t public_key[32],
                                         const std::uint8_t secret_key[32]) {
    kexbench::bench::write_public_key(public_key,
                                      kexbench::bench::private_key_object(secret_key).get());
}

extern "C" void crypto_key_exchange(std::uint8_t shared_key[32],
                                    const std::uint8_t your_secret_key[32],
                                    const std::uint8_t their_public_key[32]) {
    kexbench::bench::key_exchange(
        shared_key, kexbench::bench::private_key_object(your_secret_key).get(), their_public_key);
}

namespace kexbench::bench {

const char* crypto_backend_description() {
    static const std::string description =
        std::string("OpenSSL ") + OpenSSL_version(OPENSSL_VERSION_STRING);
    return description.c_str();
}

// In libcrypto, whose default provider holds the X25519 code in OpenSSL 3.
const void* crypto_x25519_code() { return reinterpret_cast<const void*>(&EVP_PKEY_derive); }

// OpenSSL does not say which X25519 code it runs, but it reports the CPU capability words it
// chooses by ("CPUINFO: OPENSSL_ia32cap=0x...:0x..."). On x86-64 its derivation runs the fe64
// assembly (MULX, ADX) when the third word (CPUID 7 EBX) has BMI2 and ADX, and the fe51 code
// otherwise; its public key always comes from the portable base-point table (ge_scalarmult_base).
const char* crypto_x25519_implementation() {
    static const std::string implementation = [] {
        const char* info = OpenSSL_version(OPENSSL_CPU_INFO);
        const char* words = std::strstr(info, "OPENSSL_ia32cap=");
        char* rest = nullptr;
        if (words != nullptr) std::strtoull(words + std::strlen("OPENSSL_ia32cap="), &rest, 16);
        if (rest == nullptr || *rest != ':')
            return std::string(
                       "unknown (OpenSSL does not say which X25519 code runs, and reports "
                       "no CPU capabilities to tell by: '") +
                   info + "')";
        const unsigned long long extended = std::strtoull(rest + 1, nullptr, 16);
        constexpr unsigned long long kBmi2AndAdx = (1ull << 8) | (1ull << 19);
        const std::string public_keys = "; public keys: portable base-point table";
        if ((extended & kBmi2AndAdx) == kBmi2AndAdx)
            return "fe64 (MULX/ADX assembly, chosen at run time: OpenSSL's CPU capabilities "
                   "report BMI2 and ADX)" +
                   public_keys;
        return "fe51 (chosen at run time: OpenSSL's CPU capabilities report no BMI2 and ADX)" +
               public_keys;
    }();
    return implementation.c_str();
}

}  // namespace kexbench::bench
