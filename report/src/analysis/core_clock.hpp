// Each run's core clock and its cost in core cycles, from the core-clock chain read before it.
// Offers kClockWindowSeconds, clock_chain_ticks(), CountClock and sweep_clock().
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "formats/readings_rules.hpp"
#include "input/recorded_sweep.hpp"

namespace kexbench::report {

// A run's clock is the fastest chain within this window of it.
using formats::kClockWindowSeconds;

// Per run of one timeline (runs in the order they ran), the chain ticks that stand for the clock
// at that run: the lowest chain ticks among the runs whose start lies within `window_ticks` of
// its start, start times summed from the runs' own ticks. One chain reading per run.
std::vector<std::uint64_t> clock_chain_ticks(std::span<const std::uint64_t> run_ticks,
                                             std::span<const std::uint64_t> chain_ticks,
                                             double window_ticks);

struct CountClock {
    std::vector<std::uint64_t> core_cycles;  // run ticks x chain adds / clock chain ticks, rounded
    std::vector<double> core_hz;             // chain adds x tsc_hz / clock chain ticks
    // The canary in core cycles, so that a clock change does not pass for contention; empty
    // when the sweep has no canary (every canary reading 0).
    std::vector<double> canary_cycles;
    // The reference exchange read before each run, in core cycles; empty when the sweep's
    // readings have no reference (files of the older two-column form).
    std::vector<double> reference_cycles;
};

// Every count of a sweep whose readings are complete (RecordedSweep::complete()), in core
// cycles; `tsc_hz` > 0. The sweep's counts ran one after another in ascending order, so they form
// one timeline.
std::map<unsigned, CountClock> sweep_clock(const RecordedSweep& sweep, double tsc_hz,
                                           double window_seconds = kClockWindowSeconds);

}  // namespace kexbench::report
