// How long the core-clock chain and the canary must be: for each length, the time one reading
// takes and how far two readings taken one after the other disagree at a steady clock.
// Usage: kexbench-core-clock-study [REPETITIONS] (default 3000); pin it, e.g. taskset -c 13.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core_clock_probe.hpp"
#include "cycle_counter.hpp"
#include "monotonic_clock.hpp"
#include "sample_quantile.hpp"

using namespace kexbench::bench;

namespace {

// Counter ticks per second against CLOCK_MONOTONIC over half a second, which also wakes the core.
double measure_tsc_hz() {
    const double start_s = monotonic_seconds();
    const std::uint64_t c0 = cycle_count();
    while (monotonic_seconds() - start_s < 0.5) run_add_chain(kAddsPerPass * 64);
    const std::uint64_t c1 = cycle_count();
    return static_cast<double>(c1 - c0) / (monotonic_seconds() - start_s);
}

void study(const char* name, std::uint64_t (*work)(std::uint64_t), std::uint64_t units,
           int repetitions, double tsc_hz) {
    std::vector<double> ticks(static_cast<std::size_t>(repetitions));
    for (double& t : ticks) t = static_cast<double>(ticks_of(work, units));
    // The log ratio of neighbours cancels drift slower than a reading; its spread is sqrt(2)
    // times that of one reading, and its interquartile range 1.349 standard deviations.
    std::vector<double> log_ratios;
    for (std::size_t i = 1; i < ticks.size(); ++i)
        log_ratios.push_back(std::log(ticks[i] / ticks[i - 1]));
    const double sd_one = (sample_quantile(log_ratios, 0.75) - sample_quantile(log_ratios, 0.25)) /
                          1.349 / std::sqrt(2.0);
    const double median = sample_quantile(ticks, 0.5);
    std::printf(
        "%-6s %7llu %8.2f us %7.4f %6.3f%% | %+6.3f%% %+6.3f%% %+6.3f%% %+6.3f%% | %5.3f GHz\n",
        name, static_cast<unsigned long long>(units), median / tsc_hz * 1e6,
        median / static_cast<double>(units), 100.0 * sd_one,
        100.0 * sample_quantile(log_ratios, 0.05), 100.0 * sample_quantile(log_ratios, 0.10),
        100.0 * sample_quantile(log_ratios, 0.90), 100.0 * sample_quantile(log_ratios, 0.95),
        static_cast<double>(units) * tsc_hz / median / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 3000;
    if (repetitions < 10) {
        std::fprintf(stderr, "usage: kexbench-core-clock-study [REPETITIONS >= 10]\n");
        return 2;
    }
    const double tsc_hz = measure_tsc_hz();
    const CanarySupport canary = detect_canary();
    std::printf("tsc %.6f GHz; %d readings per length, back to back; canary: %s\n", tsc_hz / 1e9,
                repetitions, canary.description.c_str());
    std::printf(
        "columns: kind, length (adds or multiplies), median time of one reading, ticks per unit,\n"
        "  sd of one reading (from the interquartile range of neighbours' log ratio), that log\n"
        "  ratio's p5 p10 p90 p95, and units per second (chain: the core clock)\n");
    for (const std::uint64_t adds : {4096u, 8192u, 16384u, 32768u, 65536u, 131072u, 262144u}) {
        study("chain", run_add_chain, adds, repetitions, tsc_hz);
    }
    if (!canary.available) return 0;
    for (const std::uint64_t ops : {6144u, 12288u, 24576u, 49152u, 98304u}) {
        study("canary", run_canary, ops, repetitions, tsc_hz);
    }
    return 0;
}
