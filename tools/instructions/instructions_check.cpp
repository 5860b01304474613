// kexbench-instructions-check: the X25519 calls of one kexbench window per party count, made
// straight on libsodium with nothing of kexbench, counted under callgrind the same way (zero
// before, dump after), to check kexbench's counts against (docs/instructions.md).
// Run as LD_BIND_NOW=1 valgrind --tool=callgrind --combine-dumps=yes --callgrind-out-file=check.out
// kexbench-instructions-check, then kexbench-callgrind-counts check.out check/.
#include <sodium.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/instructions_format.hpp"

namespace {

constexpr int kRuns = 3;
constexpr unsigned char kZeroNonce[16] = {};

// N key pairs, then every ordered pair's X25519 and HChaCha20, as kexbench's window does.
void one_window(unsigned parties, std::vector<unsigned char>& secrets,
                std::vector<unsigned char>& publics) {
    for (unsigned i = 0; i < parties; ++i) {
        randombytes_buf(&secrets[32 * i], 32);
        crypto_scalarmult_curve25519_base(&publics[32 * i], &secrets[32 * i]);
    }
    unsigned char raw[32], key[32];
    for (unsigned a = 0; a < parties; ++a)
        for (unsigned b = 0; b < parties; ++b) {
            if (a == b) continue;
            if (crypto_scalarmult_curve25519(raw, &secrets[32 * a], &publics[32 * b]) != 0)
                std::fputs("low-order point\n", stderr);
            crypto_core_hchacha20(key, kZeroNonce, raw, nullptr);
        }
}

}  // namespace

int main() {
    if (sodium_init() < 0) {
        std::fputs("kexbench-instructions-check: sodium_init failed\n", stderr);
        return 1;
    }
    std::vector<unsigned char> secrets(32 * 20), publics(32 * 20);
    for (unsigned parties = 3; parties <= 20; ++parties)
        for (int run = 0; run < kRuns; ++run) {
            const std::string label = kexbench::formats::window_dump_label(parties, run);
            CALLGRIND_ZERO_STATS;
            one_window(parties, secrets, publics);
            CALLGRIND_DUMP_STATS_AT(label.c_str());
        }
    return 0;
}
