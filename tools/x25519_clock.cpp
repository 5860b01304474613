// kexbench-x25519-clock: the cost of one X25519 operation in core cycles and in counter ticks,
// timed in a loop with the same core-clock reading kexbench takes before each run, as an
// independent check of the figure kexbench's sweeps give.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core_clock_probe.hpp"
#include "crypto.hpp"
#include "cycle_counter.hpp"
#include "monotonic_clock.hpp"
#include "quiet_repetitions.hpp"

using namespace kexbench::bench;

namespace {

// One call per repetition, as kexbench's reference is one exchange with each run. What the
// cheapest call needs is time, not calls: a busy sibling thread slows X25519 for seconds at a
// time, and 2 s runs read 8 % high in 4 of 9 tries; about 10 s here (docs/studies/core-clock.md).
constexpr int DEFAULT_REPETITIONS = 100000;
constexpr int DEFAULT_CALLS = 1;
constexpr double TSC_PROBE_SECONDS = 0.5;

const char HELP[] =
    "Usage: kexbench-x25519-clock [--repetitions R] [--calls K]\n"
    "\n"
    "Times crypto_key_exchange (as kexbench calls it: X25519, then HChaCha20) and\n"
    "crypto_x25519_public_key of the crypto library kexbench is built with; with a\n"
    "library used through key objects (OpenSSL), the calls of kexbench's windows\n"
    "instead: a party's key object made from 32 bytes with its public key, and a\n"
    "derivation from a kept key object (the peer's key object, the context, the\n"
    "derivation, HChaCha20), and also the derivation from raw 32-byte keys that a\n"
    "caller keeping no key object pays (crypto_key_exchange_raw_keys). Each of R\n"
    "repetitions (default 100000, about 10 s) takes kexbench's readings (the core clock:\n"
    "32768 dependent adds timed with the cycle counter; then the vpmuludq canary), times\n"
    "K calls (default 1) of the key exchange between fenced counter reads, reads the\n"
    "core clock again and times K public keys.\n"
    "As kexbench-report does with a sweep's runs: a block's clock is the fastest chain\n"
    "taken within 1 s of it, and a repetition is quiet when its canary, in core cycles,\n"
    "lies within 20 % of the 10th percentile of all of them (all are quiet without AVX).\n"
    "Pin it to one CPU: taskset -c 2 kexbench-x25519-clock.\n"
    "\n"
    "Prints these lines in this order, each a key and its value:\n"
    "  crypto:                             the library\n"
    "  repetitions:                        R x K calls per operation\n"
    "  tsc_hz:                             the counter's frequency, against\n"
    "                                      CLOCK_MONOTONIC over 0.5 s\n"
    "  core_hz:                            the median core clock over the repetitions\n"
    "  canary:                             what the canary is, or unavailable (why)\n"
    "  quiet_repetitions:                  Q of R\n"
    "  crypto_key_exchange:                C core cycles, T ticks\n"
    "  crypto_key_exchange_quiet_p1:       C core cycles, T ticks\n"
    "  crypto_key_exchange_level:          C core cycles, T ticks\n"
    "  crypto_x25519_public_key:           C core cycles, T ticks\n"
    "  crypto_x25519_public_key_quiet_p1:  C core cycles, T ticks\n"
    "  crypto_x25519_public_key_level:     C core cycles, T ticks\n"
    "  crypto_key_exchange_raw_keys...:    the same three lines, key-object libraries only\n"
    "\n"
    "C and T are one call's cost, rounded to whole cycles and ticks: the median over all R\n"
    "repetitions; (_quiet_p1) the 1st percentile over the Q quiet ones; and (_level) the\n"
    "1st percentile of all repetitions in core cycles, with its ticks. _level is the figure\n"
    "to set beside kexbench's core cycles: kexbench-report scales a sweep to the 1st\n"
    "percentile of its reference exchanges (one call with each run) in core cycles, the same\n"
    "rule. The canary misses a busy sibling hyperthread, which slows X25519 for long\n"
    "stretches, so _quiet_p1 can read high while _level still sees a free core.\n"
    "Exit status 0; 2 for a bad argument; 1 if the output cannot be written.\n";

struct options {
    int repetitions = DEFAULT_REPETITIONS;
    int calls = DEFAULT_CALLS;
};

bool parse_positive(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc() && stop == end && value > 0;
}

double measure_tsc_hz() {
    const double start_seconds = monotonic_seconds();
    const std::uint64_t start = cycle_count();
    double now = start_seconds;
    while (now - start_seconds < TSC_PROBE_SECONDS) now = monotonic_seconds();
    return static_cast<double>(cycle_count() - start) / (now - start_seconds);
}

// The key material moves on with every call, as in a sweep no two calls see the same inputs.
// One set for the whole program, so that ticks_of() can time the calls with its fences.
struct keys {
    std::uint8_t secret[32];
    std::uint8_t peer_public[32];
    std::uint8_t out[32];
};
keys moving_keys{};

#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
// As kexbench's windows call the library: one key object per party, kept for its derivations,
// so here the peer's key moves. The objects a block makes are released after it, as a run's are.
CryptoPartyKey* own_key = nullptr;
std::vector<CryptoPartyKey*> made_keys;

std::uint64_t run_key_exchanges(std::uint64_t calls) {
    for (std::uint64_t i = 0; i < calls; ++i) {
        crypto_party_key_exchange(moving_keys.out, own_key, moving_keys.peer_public);
        std::memcpy(moving_keys.peer_public, moving_keys.out, 32);
    }
    return moving_keys.out[0];
}

std::uint64_t run_public_keys(std::uint64_t calls) {
    for (std::uint64_t i = 0; i < calls; ++i) {
        made_keys[i] = crypto_party_key_new(moving_keys.out, moving_keys.secret);
        std::memcpy(moving_keys.secret, moving_keys.out, 32);
    }
    return moving_keys.out[0];
}

// What a caller pays who keeps no key object: every derivation from the raw 32-byte keys, making
// the private key object again (which computes its public key) and the peer's.
std::uint64_t run_raw_key_exchanges(std::uint64_t calls) {
    for (std::uint64_t i = 0; i < calls; ++i) {
        crypto_key_exchange(moving_keys.out, moving_keys.secret, moving_keys.peer_public);
        std::memcpy(moving_keys.secret, moving_keys.out, 32);
    }
    return moving_keys.out[0];
}

void release_made_keys() {
    for (CryptoPartyKey*& key : made_keys) {
        crypto_party_key_free(key);
        key = nullptr;
    }
}
#else
std::uint64_t run_key_exchanges(std::uint64_t calls) {
    for (std::uint64_t i = 0; i < calls; ++i) {
        crypto_key_exchange(moving_keys.out, moving_keys.secret, moving_keys.peer_public);
        std::memcpy(moving_keys.secret, moving_keys.out, 32);
    }
    return moving_keys.out[0];
}

std::uint64_t run_public_keys(std::uint64_t calls) {
    for (std::uint64_t i = 0; i < calls; ++i) {
        crypto_x25519_public_key(moving_keys.out, moving_keys.secret);
        std::memcpy(moving_keys.secret, moving_keys.out, 32);
    }
    return moving_keys.out[0];
}

void release_made_keys() {}
#endif

struct operation_costs {
    std::vector<double> core_cycles, ticks;
    std::vector<std::uint64_t> clock_chain_ticks;  // the fastest chain near each repetition

    // Repetition r's block of `calls` calls, kept as one call's ticks and core cycles.
    void add_block(std::size_t r, std::uint64_t block_ticks, std::uint64_t calls) {
        ticks.push_back(static_cast<double>(block_ticks) / static_cast<double>(calls));
        core_cycles.push_back(
            kexbench::bench::core_cycles(ticks.back(), kClockChainAdds, clock_chain_ticks[r]));
    }
};

void print_costs(const char* name, const operation_costs& costs, const std::vector<bool>& quiet) {
    const std::vector<bool> all(costs.ticks.size(), true);
    std::printf("%s: %.0f core cycles, %.0f ticks\n", name,
                percentile_of_kept(costs.core_cycles, all, 50),
                percentile_of_kept(costs.ticks, all, 50));
    std::printf("%s_quiet_p1: %.0f core cycles, %.0f ticks\n", name,
                percentile_of_kept(costs.core_cycles, quiet, kLowPercentile),
                percentile_of_kept(costs.ticks, quiet, kLowPercentile));
    const call_level level = level_of_calls(costs.ticks, costs.clock_chain_ticks, kClockChainAdds,
                                            kReferenceLevelPercent);
    std::printf("%s_level: %.0f core cycles, %.0f ticks\n", name, level.core_cycles, level.ticks);
}

}  // namespace

int main(int argc, char** argv) {
    options chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(HELP, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        int* target = argument == "--repetitions" ? &chosen.repetitions
                      : argument == "--calls"     ? &chosen.calls
                                                  : nullptr;
        if (target == nullptr || i + 1 >= argc || !parse_positive(argv[i + 1], *target)) {
            std::fprintf(stderr,
                         "kexbench-x25519-clock: bad argument '%s' (see --help; --repetitions "
                         "and --calls take a positive whole number)\n",
                         argv[i]);
            return 2;
        }
        ++i;
    }

    for (int i = 0; i < 32; ++i) moving_keys.secret[i] = static_cast<std::uint8_t>(7 * i + 1);
    crypto_x25519_public_key(moving_keys.peer_public, moving_keys.secret);
    moving_keys.secret[0] ^= 0x55;
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
    std::uint8_t own_public[32];
    own_key = crypto_party_key_new(own_public, moving_keys.secret);
    made_keys.assign(static_cast<std::size_t>(chosen.calls), nullptr);
#endif
    const double tsc_hz = measure_tsc_hz();  // also wakes the core before the first repetition

    const CanarySupport canary = detect_canary();
    const auto repetitions = static_cast<std::size_t>(chosen.repetitions);
    const auto calls = static_cast<std::uint64_t>(chosen.calls);
    std::vector<chain_reading> chains;
    std::vector<std::uint64_t> canary_ticks, exchange_at, public_at, exchange_block, public_block,
        raw_block;
    for (std::size_t r = 0; r < repetitions; ++r) {
        const std::uint64_t readings_at = cycle_count();
        const kexbench::formats::RunReading readings = take_core_clock_readings(canary.available);
        exchange_block.push_back(ticks_of(run_key_exchanges, calls));
        const std::uint64_t chain_at = cycle_count();
        const std::uint64_t chain = ticks_of(run_add_chain, kClockChainAdds);
        public_block.push_back(ticks_of(run_public_keys, calls));
        release_made_keys();
#ifdef KEXBENCH_CRYPTO_KEY_OBJECTS
        raw_block.push_back(ticks_of(run_raw_key_exchanges, calls));
#endif
        chains.push_back({readings_at, readings.chain_ticks});
        chains.push_back({chain_at, chain});
        canary_ticks.push_back(readings.canary_ticks);
        exchange_at.push_back(readings_at);
        public_at.push_back(chain_at);
    }

    const double window_ticks = kClockWindowSeconds * tsc_hz;
    const std::vector<std::uint64_t> exchange_clock =
        clock_chain_ticks_near(chains, exchange_at, window_ticks);
    const std::vector<std::uint64_t> public_clock =
        clock_chain_ticks_near(chains, public_at, window_ticks);
    const std::vector<bool> quiet = quiet_repetitions(canary_ticks, exchange_clock);
    operation_costs exchanges{{}, {}, exchange_clock}, public_keys{{}, {}, public_clock},
        raw_exchanges{{}, {}, public_clock};
    std::vector<double> clock_hz;
    for (std::size_t r = 0; r < repetitions; ++r) {
        exchanges.add_block(r, exchange_block[r], calls);
        public_keys.add_block(r, public_block[r], calls);
        clock_hz.push_back(core_hz(kClockChainAdds, tsc_hz, exchange_clock[r]));
        if (r < raw_block.size()) raw_exchanges.add_block(r, raw_block[r], calls);
    }

    std::printf("crypto: %s\n", crypto_backend_description());
    std::printf("repetitions: %d x %d calls per operation\n", chosen.repetitions, chosen.calls);
    std::printf("tsc_hz: %.0f\n", tsc_hz);
    std::printf("core_hz: %.0f\n",
                percentile_of_kept(clock_hz, std::vector<bool>(repetitions, true), 50));
    std::printf("canary: %s\n", canary.description.c_str());
    std::printf("quiet_repetitions: %zu of %zu\n",
                static_cast<std::size_t>(std::count(quiet.begin(), quiet.end(), true)),
                repetitions);
    print_costs("crypto_key_exchange", exchanges, quiet);
    print_costs("crypto_x25519_public_key", public_keys, quiet);
    if (!raw_block.empty()) print_costs("crypto_key_exchange_raw_keys", raw_exchanges, quiet);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
