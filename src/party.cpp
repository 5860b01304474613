#include "party.hpp"

#include <cstring>

#include "crypto.hpp"
#include "cycle_counter.hpp"
#include "random_source.hpp"
#include "window_marks.hpp"

namespace kexbench::bench {

namespace {

int slot_count(int party_count) { return party_count > 0 ? party_count : 0; }

}  // namespace

void party_init(party* self, int party_count, int id) {
    self->id = static_cast<std::uint8_t>(id);
    random_fill(self->secret_key, KEY_SIZE);
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
    self->key = crypto_party_key_new(self->public_key, self->secret_key);
#else
    crypto_x25519_public_key(self->public_key, self->secret_key);
#endif
    const int slots = slot_count(party_count);
    self->shared_keys = new std::uint8_t*[slots];
    for (int slot = 0; slot < slots; ++slot) self->shared_keys[slot] = new std::uint8_t[KEY_SIZE];
    self->key_count = 0;
}

void party_exchange(party* self, const party* other) {
    std::uint8_t shared_key[KEY_SIZE];
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
    crypto_party_key_exchange(shared_key, self->key, other->public_key);
#else
    crypto_key_exchange(shared_key, self->secret_key, other->public_key);
#endif
    std::memcpy(self->shared_keys[self->key_count], shared_key, KEY_SIZE);
    ++self->key_count;
}

void party_free(party* self, int party_count) {
    const int slots = slot_count(party_count);
    for (int slot = 0; slot < slots; ++slot) delete[] self->shared_keys[slot];
    delete[] self->shared_keys;
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
    crypto_party_key_free(self->key);
#endif
    delete self;
}

int run_protocol(int party_count, std::uint64_t* cycle_results, int run_index) {
    // The marks sit just outside the counter reads: an instruction count sees the window, and
    // the window never sees the marks.
    if (party_count <= 0) {
        current_window_marks.opens();
        const std::uint64_t start = cycle_count();
        const std::uint64_t end = cycle_count();
        current_window_marks.closes();
        cycle_results[run_index] = end - start;
        return 0;
    }

    party** parties = new party*[party_count];
    for (int i = 0; i < party_count; ++i) parties[i] = new party;

    current_window_marks.opens();
    const std::uint64_t start = cycle_count();
    for (int i = 0; i < party_count; ++i) party_init(parties[i], party_count, i);
    for (int a = 0; a < party_count; ++a) {
        for (int b = 0; b < party_count; ++b) {
            if (parties[b]->id != parties[a]->id) party_exchange(parties[a], parties[b]);
        }
    }
    const std::uint64_t end = cycle_count();
    current_window_marks.closes();
    cycle_results[run_index] = end - start;

    for (int i = 0; i < party_count; ++i) party_free(parties[i], party_count);
    delete[] parties;
    return 0;
}

}  // namespace kexbench::bench
