// The party operations with the real crypto layer and the real random device.
#include "party.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "crypto.hpp"
#include "cycle_counter.hpp"

using namespace kexbench::bench;

namespace {

struct PartySet {
    explicit PartySet(int count) : count(count) {
        for (int i = 0; i < count; ++i) {
            members.push_back(new party);
            party_init(members.back(), count, i);
        }
    }
    ~PartySet() {
        for (party* p : members) party_free(p, count);
    }
    int count;
    std::vector<party*> members;
};

TEST(Party, PublicKeyBelongsToTheSecretKey) {
    PartySet set(2);
    for (const party* p : set.members) {
        std::uint8_t expected[KEY_SIZE];
        crypto_x25519_public_key(expected, p->secret_key);
        EXPECT_EQ(std::memcmp(expected, p->public_key, KEY_SIZE), 0);
    }
}

TEST(Party, EachSideDerivesTheSameKey) {
    PartySet set(4);
    for (party* a : set.members)
        for (party* b : set.members)
            if (a->id != b->id) party_exchange(a, b);
    // Party a's slot for b: b's list position, minus one past a's own position.
    auto slot_for = [](const party* self, const party* other) {
        return self->shared_keys[other->id < self->id ? other->id : other->id - 1];
    };
    for (const party* a : set.members) {
        EXPECT_EQ(a->key_count, 3);
        for (const party* b : set.members) {
            if (a->id == b->id) continue;
            EXPECT_EQ(std::memcmp(slot_for(a, b), slot_for(b, a), KEY_SIZE), 0)
                << "parties " << int(a->id) << " and " << int(b->id);
        }
    }
}

TEST(Party, FreshSecretKeyForEveryParty) {
    PartySet first(2);
    PartySet second(2);
    EXPECT_NE(std::memcmp(first.members[0]->secret_key, first.members[1]->secret_key, KEY_SIZE), 0);
    EXPECT_NE(std::memcmp(first.members[0]->secret_key, second.members[0]->secret_key, KEY_SIZE),
              0);
}

TEST(Party, NoSlotsForNonPositiveCounts) {
    for (const int count : {0, -3}) {
        party* p = new party;
        party_init(p, count, 0);
        EXPECT_EQ(p->key_count, 0);
        party_free(p, count);  // the sanitizer build checks nothing leaks or overruns
    }
}

TEST(Party, RunProtocolStoresAPlausibleWindow) {
    std::vector<std::uint64_t> results(RUNS, 0);
    const std::uint64_t before = cycle_count();
    EXPECT_EQ(run_protocol(3, results.data(), RUNS - 1), 0);
    const std::uint64_t after = cycle_count();
    // Three key pairs and six derivations take far more than a thousand cycles; the stored window
    // lies inside the call, which also allocates and frees, so it is shorter than the call. A
    // window taken the wrong way round wraps to nearly 2^64 and fails the second check.
    EXPECT_GT(results[RUNS - 1], 1000u);
    EXPECT_LT(results[RUNS - 1], after - before);
}

}  // namespace
