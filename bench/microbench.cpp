// Microbenchmarks of every piece of the measured run, each reporting time and a "cycles" counter
// (time-stamp-counter cycles per iteration, read with cycle_count as the sweep reads them).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>

#include "crypto.hpp"
#include "cycle_counter.hpp"
#include "party.hpp"
#include "random_source.hpp"

using namespace kexbench::bench;

namespace {

using key = std::array<std::uint8_t, KEY_SIZE>;

key random_key() {
    key bytes{};
    random_fill(bytes.data(), bytes.size());
    return bytes;
}

void report_cycles(benchmark::State& state, std::uint64_t cycles) {
    state.counters["cycles"] =
        benchmark::Counter(static_cast<double>(cycles), benchmark::Counter::kAvgIterations);
}

void BM_x25519_public_key(benchmark::State& state) {
    const key secret = random_key();
    key public_key{};
    const std::uint64_t start = cycle_count();
    for (auto _ : state) {
        crypto_x25519_public_key(public_key.data(), secret.data());
        benchmark::DoNotOptimize(public_key);
        benchmark::ClobberMemory();
    }
    report_cycles(state, cycle_count() - start);
}
BENCHMARK(BM_x25519_public_key);

void BM_key_exchange(benchmark::State& state) {
    const key secret = random_key();
    // A real peer key: libsodium takes a shortcut on low-order points.
    key peer_public{};
    const key peer_secret = random_key();
    crypto_x25519_public_key(peer_public.data(), peer_secret.data());
    key shared{};
    const std::uint64_t start = cycle_count();
    for (auto _ : state) {
        crypto_key_exchange(shared.data(), secret.data(), peer_public.data());
        benchmark::DoNotOptimize(shared);
        benchmark::ClobberMemory();
    }
    report_cycles(state, cycle_count() - start);
}
BENCHMARK(BM_key_exchange);

void BM_random_fill_32(benchmark::State& state) {
    key buffer{};
    random_fill(buffer.data(), buffer.size());  // the device is opened outside the loop
    const std::uint64_t start = cycle_count();
    for (auto _ : state) {
        random_fill(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    report_cycles(state, cycle_count() - start);
}
BENCHMARK(BM_random_fill_32);

void BM_cycle_count(benchmark::State& state) {
    const std::uint64_t start = cycle_count();
    for (auto _ : state) benchmark::DoNotOptimize(cycle_count());
    report_cycles(state, cycle_count() - start);
}
BENCHMARK(BM_cycle_count);

// "cycles" is the whole call, allocation and teardown included; "stored_cycles" is the mean of
// the windows the run itself stored, the figure the sweep writes to its files.
void BM_run_protocol(benchmark::State& state) {
    const int parties = static_cast<int>(state.range(0));
    static std::uint64_t cycle_results[RUNS];
    double stored_total = 0.0;
    const std::uint64_t start = cycle_count();
    for (auto _ : state) {
        run_protocol(parties, cycle_results, 0);
        stored_total += static_cast<double>(cycle_results[0]);
    }
    report_cycles(state, cycle_count() - start);
    state.counters["stored_cycles"] =
        benchmark::Counter(stored_total, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_run_protocol)->Arg(3)->Arg(10)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
