// One simulated party of the N-party X25519 key setup, its three operations, and run_protocol,
// which performs one measured run of the whole key agreement and stores its cycle window.
#pragma once

#include <cstdint>

namespace kexbench::bench {

struct CryptoPartyKey;

constexpr int RUNS = 1000;
constexpr int KEY_SIZE = 32;

struct party {
    std::uint8_t id;
    std::uint8_t public_key[KEY_SIZE];
    std::uint8_t secret_key[KEY_SIZE];
    std::uint8_t key_count;      // keys stored so far, and the next free slot
    std::uint8_t** shared_keys;  // party_count slots of KEY_SIZE bytes each
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
    CryptoPartyKey* key;  // the library's object for secret_key, made with the public key
#endif
};

// Fills a record the caller allocated: id, a fresh secret key from the random device, its public
// key (and its key object, where the library has them), and party_count empty slots. Allocation
// failure throws std::bad_alloc.
void party_init(party* self, int party_count, int id);

// Derives the key self shares with other into self's next slot. The caller keeps the number of
// calls within the party_count given to party_init.
void party_exchange(party* self, const party* other);

// Releases the slots, the slot table and the record; party_count as given to party_init.
void party_free(party* self, int party_count);

// One run with party_count parties: key generation and all N x (N - 1) derivations, whose cycle
// count goes to cycle_results[run_index]. Allocation and teardown stay outside that window.
// Returns 0.
int run_protocol(int party_count, std::uint64_t* cycle_results, int run_index);

}  // namespace kexbench::bench
