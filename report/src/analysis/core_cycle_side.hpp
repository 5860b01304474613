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

#include "analysis/contention.hpp"
#include "analysis/core_clock.hpp"
#include "analysis/estimator.hpp"
#include "analysis/folder_checks.hpp"
#include "analysis/log_interval.hpp"
#include "analysis/sweep_report.hpp"
#include "input/recorded_sweep.hpp"
#include "input/run_context.hpp"
#include "input/sweep_set.hpp"

namespace kexbench::report {

// Whether a count's estimate uses only its quiet runs (all when fewer than kMinQuietRuns): no
// difference measured, kept since it can only help (docs/studies/core-clock.md).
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
    // Runs that shared their CPU (formats::run_preempted()), left out of the estimates through
    // the reference; known when every sweep kept each run's CPU time.
    std::optional<std::size_t> preempted_runs = std::nullopt;
    // Runs whose CPU time no thread reads (RecordedRun::cpu_time_impossible), left out too.
    std::size_t impossible_cpu_time_runs = 0;
    // A sweep had fewer than kMinUnpreemptedRuns runs of this count to itself: through the
    // reference, the count has no estimate there.
    bool too_few_unpreempted = false;
    // A sweep lost too many of this count's runs to preemption (too_many_preempted()): its
    // finding is a warning, and the count's row is marked.
    bool many_preempted = false;
};

// A count keeps its estimate through the reference while this many runs (a tenth below 1000) had
// the CPU to themselves: 100 runs' median is steady enough (docs/studies/reference-level.md).
inline constexpr std::size_t kMinUnpreemptedRuns = 100;
// A count that lost more than this share of its runs to preemption is a warning (--strict stops
// on it), fewer a note: on a virtual machine the host takes a few runs of almost every sweep.
inline constexpr double kPreemptedWarningShare = 0.05;
// Whether `preempted` of one sweep's `runs` of a count are more than kPreemptedWarningShare: the
// one rule of the warning and of the count's mark.
bool too_many_preempted(std::size_t preempted, std::size_t runs);
// A level whose 95 % interval reaches further than this either way is a warning: every figure
// through it is that uncertain (docs/studies/reference-level.md, the levels' intervals).
inline constexpr double kUncertainLevelPercent = 1.0;
// b through the reference further than this from b in ticks times the median core clock is a
// warning: a whole sweep's clock read wrong (docs/studies/reference-level.md, how far they stood).
inline constexpr double kTickContradiction = 0.20;

struct CoreSide {
    // Without a reference: the runs the estimates use (their p1). The sets below are in core
    // cycles too, but for ticks_in_place; each says so in its values.
    SweepSet estimated;
    // When every sweep read the reference: each run at its sweep's reference level
    // (reference_level.hpp), preempted runs left out, estimated by kReferenceMedian; a count
    // with fewer than kMinUnpreemptedRuns runs left is left out of its sweep.
    std::optional<SweepSet> by_reference;
    // by_reference summarised by kReferenceMedian (summarise_side) when the side is one sweep:
    // the check of its level against its ticks needs it, and the report shows it.
    std::optional<SweepReport> by_reference_summary;
    // The same runs, every run in its place, a preempted one as 0 (no ratio): what pairs of runs
    // are judged on.
    std::optional<SweepSet> by_reference_in_place;
    // The counter ticks as loaded, a preempted run as 0, when every sweep kept each run's CPU
    // time: what raw pairs of runs are judged on, so that a pair where either run shared its CPU
    // carries no ratio.
    std::optional<SweepSet> ticks_in_place;
    std::vector<double> reference_levels;  // per sweep with by_reference, in core cycles
    std::vector<std::optional<Interval>> reference_level_cis;  // beside each level
    std::vector<double> reference_level_log_se;                // beside each level
    // Per sweep with by_reference: its references within kNearLevelExcess of its level.
    std::vector<std::size_t> references_near_level;
    // Runs left out as preempted and levels in doubt, named by sweep and count.
    std::vector<Finding> findings;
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
    const SweepSet& set, std::span<const RecordedSweep> recorded,
    std::span<const std::optional<RunContext>> contexts);

// The side in core cycles; core_cycles_unavailable() must have said nothing. Every sweep with
// the reference gives by_reference; without it, the estimates keep the quiet runs.
CoreSide core_cycle_side(const SweepSet& set, std::span<const RecordedSweep> recorded,
                         std::span<const std::optional<RunContext>> contexts,
                         const CoreRule& rule = {});

}  // namespace kexbench::report
