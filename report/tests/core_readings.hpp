// Deterministic synthetic sweeps with core-clock and canary readings, as noisy as real ones: a
// fixed cost per count in core cycles, a core clock that drifts, chain readings that some
// interruptions slow, contended stretches that slow both the runs and the canary, and, with the
// reference exchange, whole counts slowed by contention the canary does not see (a sibling
// thread's integer work), which slows the runs and the reference alike.
// Offers ReadingsSweep and readings_sweep().
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "input/recorded_sweep.hpp"
#include "input/run_context.hpp"
#include "noisy_sweeps.hpp"

namespace kexbench::report::testing {

inline constexpr std::uint64_t kChainAdds = 50'000;
inline constexpr double kCounterHz = 2'600'000'000;
inline constexpr double kCanaryCycles = 6'000;       // one quiet canary reading, in core cycles
inline constexpr double kReferenceCycles = 110'000;  // one quiet reference exchange

struct ReadingsSweep {
    Sweep sweep;
    std::map<unsigned, std::vector<RunReading>> readings;  // per count, one per run
    RunContext context;

    // The runs joined with their readings, as record_sweep() joins a folder's files.
    RecordedSweep recorded() const {
        RecordedSweep out{sweep.folder, context.clock_chain_adds, {}, {}, {}};
        for (const PartyResult& result : sweep.results) {
            const auto found = readings.find(result.parties);
            out.counts.push_back(record_count(
                result, found == readings.end()
                            ? std::nullopt
                            : std::optional<std::span<const RunReading>>(found->second)));
        }
        return out;
    }
};

struct ReadingsNoise {
    double core_hz = 3.0e9;      // the clock the sweep starts at
    double drift = 0;            // relative change of the clock from first to last run
    double contended_share = 0;  // of 100-run stretches during which the vector units are shared
    double contended_slowdown = 0.4;  // of runs and canary in such a stretch
    double slowed_chains = 0.05;      // share of chain readings slowed by an interruption
    bool canary = true;
    bool reference = false;               // the readings have the reference's column
    std::vector<unsigned> hidden_counts;  // counts run wholly under contention the canary misses
    double hidden_slowdown = 0.3;         // of runs and reference in those counts
    bool cpu_time = false;                // the readings have each run's CPU time
    bool reference_cpu_time = false;      // and each reference's (with cpu_time)
    // Counts during which another process shares the CPU: that share of their runs takes
    // preempted_slowdown longer by the counter, not by their CPU time.
    std::vector<unsigned> preempted_counts;
    double preempted_share = 1.0;
    double preempted_slowdown = 1.0;
    // Counts during which another process takes the CPU while the reference, not the run, is
    // timed: that share of their references takes preempted_slowdown longer by the counter.
    std::vector<unsigned> preempted_reference_counts;
    double preempted_reference_share = 0.3;
    // A stretch of the sweep's runs (by index over the sweep) whose chains all read slow by this
    // factor while the clock, the runs and the references are not: a sibling thread that slows
    // dependent adds only.
    std::size_t slow_chains_from = 0;
    std::size_t slow_chains_runs = 0;
    double slow_chains_factor = 1.4;
    double cost_factor = 1;  // of the runs' and the reference's undisturbed cost: other code
};

// Runs cost model_cost(N) core cycles, plus 0.3 % jitter and a heavy tail on 10 % of runs.
inline ReadingsSweep readings_sweep(std::uint64_t seed, const ReadingsNoise& noise,
                                    std::vector<unsigned> counts = {3, 4, 5, 6, 8, 10, 12, 16, 20},
                                    std::size_t runs = 1000) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> jitter(0, 0.003);
    std::exponential_distribution<double> tail(1.0);
    std::uniform_real_distribution<double> unit(0, 1);
    ReadingsSweep out{Sweep{"readings-" + std::to_string(seed), {}}, {}, {}};
    out.context.tsc_hz = static_cast<std::uint64_t>(kCounterHz);
    out.context.clock_chain_adds = kChainAdds;
    if (noise.reference) out.context.reference_exchanges = 1;
    if (noise.cpu_time) out.context.run_cpu_time = true;
    const std::size_t total = counts.size() * runs;
    std::size_t run = 0;
    for (const unsigned n : counts) {
        PartyResult result{n, {}};
        std::vector<RunReading>& readings = out.readings[n];
        bool contended = false;
        const bool hidden = std::find(noise.hidden_counts.begin(), noise.hidden_counts.end(), n) !=
                            noise.hidden_counts.end();
        const double hidden_slowdown = hidden ? noise.hidden_slowdown : 0;
        for (std::size_t i = 0; i < runs; ++i, ++run) {
            if (i % 100 == 0) contended = unit(random) < noise.contended_share;
            const double hz = noise.core_hz * (1 + noise.drift * static_cast<double>(run) /
                                                       static_cast<double>(total));
            const double ticks_per_cycle = kCounterHz / hz;
            double slowdown = std::fabs(jitter(random)) +
                              (contended ? noise.contended_slowdown : 0) + hidden_slowdown;
            if (unit(random) < 0.1) slowdown += 0.1 * tail(random);
            const double run_ticks =
                model_cost(n, noise.cost_factor) * (1 + slowdown) * ticks_per_cycle;
            const bool preempted_count =
                std::find(noise.preempted_counts.begin(), noise.preempted_counts.end(), n) !=
                noise.preempted_counts.end();
            // Drawn only for such counts, so that the other fixtures stay as they were.
            const bool preempted = preempted_count && unit(random) < noise.preempted_share;
            const double shared = preempted ? 1 + noise.preempted_slowdown : 1;
            result.cycles.push_back(static_cast<std::uint64_t>(std::llround(run_ticks * shared)));
            double chain = static_cast<double>(kChainAdds) * ticks_per_cycle;
            if (unit(random) < noise.slowed_chains) chain *= 1 + 0.8 * unit(random);
            if (run >= noise.slow_chains_from &&
                run < noise.slow_chains_from + noise.slow_chains_runs)
                chain *= noise.slow_chains_factor;
            const double canary =
                kCanaryCycles *
                (1 + std::fabs(jitter(random)) * 3 + (contended ? noise.contended_slowdown : 0)) *
                ticks_per_cycle;
            // Drawn only with the reference, so that the other fixtures stay as they were: its
            // own jitter and tail, and the state it shares with the run after it.
            double reference = 0;
            if (noise.reference) {
                double reference_slowdown = std::fabs(jitter(random)) +
                                            (contended ? noise.contended_slowdown : 0) +
                                            hidden_slowdown;
                if (unit(random) < 0.1) reference_slowdown += 0.1 * tail(random);
                reference = kReferenceCycles * noise.cost_factor * (1 + reference_slowdown) *
                            ticks_per_cycle;
            }
            // Drawn only for such counts, so that the other fixtures stay as they were.
            const bool reference_shared = std::find(noise.preempted_reference_counts.begin(),
                                                    noise.preempted_reference_counts.end(),
                                                    n) != noise.preempted_reference_counts.end() &&
                                          unit(random) < noise.preempted_reference_share;
            const double reference_ticks =
                reference * (reference_shared ? 1 + noise.preempted_slowdown : 1);
            readings.push_back({static_cast<std::uint64_t>(std::llround(chain)),
                                noise.canary ? static_cast<std::uint64_t>(std::llround(canary)) : 0,
                                static_cast<std::uint64_t>(std::llround(reference_ticks)),
                                std::nullopt});
            // The CPU clock counts whole microseconds, and the run's (or reference's) own time.
            if (noise.cpu_time)
                readings.back().cpu_microseconds =
                    static_cast<std::uint64_t>(run_ticks / kCounterHz * 1e6);
            if (noise.cpu_time && noise.reference_cpu_time)
                readings.back().reference_cpu_microseconds =
                    static_cast<std::uint64_t>(reference / kCounterHz * 1e6);
        }
        out.sweep.results.push_back(std::move(result));
    }
    return out;
}

}  // namespace kexbench::report::testing
