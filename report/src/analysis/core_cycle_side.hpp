// One side in core cycles: every sweep converted run by run, its contended runs marked, the runs
// the estimates use (set against the reference exchange when every sweep read one), and per
// count how many runs were kept and at what clock. Offers
// kEstimateFromQuietRuns, CoreCount, CoreSweepCount, CoreSide, core_cycles_unavailable() and
// core_cycle_side().
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "contention.hpp"
#include "core_clock.hpp"
#include "estimator.hpp"
#include "run_context.hpp"
#include "sweep_readings.hpp"
#include "sweep_set.hpp"

namespace kexbench::report {

// Whether a count's estimate uses only its quiet runs (all runs when it has fewer than
// kMinQuietRuns). Measured on 24 sweeps (docs/core-clock.md) it made no difference to b or to a
// count's spread (one batch favoured the quiet runs by a point, the other all runs); kept, since
// it can only help where contention covers part of a count.
inline constexpr bool kEstimateFromQuietRuns = true;

// The choices behind the conversion, as measured; the study tool tries others.
struct CoreRule {
    double window_seconds = kClockWindowSeconds;
    double contended_excess = kContendedExcess;
    bool quiet_only = kEstimateFromQuietRuns;
};

struct CoreSweepCount {
    unsigned parties = 0;
    CountClock clock;             // every run
    std::vector<bool> contended;  // per run; all false without a canary
};

struct CoreCount {
    unsigned parties = 0;
    std::size_t runs = 0;        // over the side's sweeps
    std::size_t quiet_runs = 0;  // the runs whose canary was quiet
    std::size_t kept_runs = 0;   // the runs the estimate uses (all of them by the reference)
    double core_hz = 0;          // the median core clock of the count's runs
    // A sweep had fewer than kMinQuietRuns quiet runs at this count: its estimate uses every
    // run, contended ones included.
    bool few_quiet_runs = false;
};

struct CoreSide {
    // Without a reference: the runs the estimates use, in core cycles (their p1).
    SweepSet estimated;
    // When every sweep read the reference: each run at its sweep's reference level
    // (reference_level.hpp), every run kept, estimated by kReferenceMedian.
    std::optional<SweepSet> by_reference;
    std::vector<double> reference_levels;  // per sweep with by_reference, in core cycles
    // Per sweep with by_reference: its references within kNearLevelExcess of its level.
    std::vector<std::size_t> references_near_level;
    std::vector<std::vector<CoreSweepCount>> sweeps;  // every run, per sweep and count
    std::vector<CoreCount> counts;                    // ascending party count
    bool canary = false;                              // every sweep had one
};

struct CoreCyclesUnavailable {
    std::string where;  // the first sweep folder or readings file at fault
    std::string why;    // what it lacks, without naming it
    std::string message() const { return where + ": " + why; }
};

// Why the side cannot be given in core cycles, or nothing when it can: every sweep needs its
// context's clock_chain_adds and tsc_hz and a readings file per count.
std::optional<CoreCyclesUnavailable> core_cycles_unavailable(
    const SweepSet& set, std::span<const SweepReadings> readings,
    std::span<const std::optional<RunContext>> contexts);

// The side in core cycles; core_cycles_unavailable() must have said nothing. Every sweep with
// the reference gives by_reference; without it, the estimates keep the quiet runs.
CoreSide core_cycle_side(const SweepSet& set, std::span<const SweepReadings> readings,
                         std::span<const std::optional<RunContext>> contexts,
                         const CoreRule& rule = {});

}  // namespace kexbench::report
