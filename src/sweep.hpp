// The benchmark sweep: party counts 3 to 20, RUNS measured runs each (or the counts and runs of a
// SweepPlan), a core-clock readings file, a cycle file and a summary block per count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "formats/readings_format.hpp"
#include "progress.hpp"
#include "sweep_plan.hpp"
#include "turn_taking.hpp"

namespace kexbench::bench {

// What the sweep does between runs besides its own bookkeeping; empty members do nothing.
struct SweepHooks {
    // Before each run, before anything else of it, outside every window: waits for the turn.
    std::function<TurnOutcome()> wait_for_turn;
    // After the turn is taken, before the run's windows open: the core clock and the canary.
    // When set, each count's readings go to "<N>.readings.txt", written before "<N>.txt".
    std::function<kexbench::formats::RunReading()> read_core_clock;
    // Right after the run's windows close, before anything else: the reference exchange's ticks,
    // kept in the run's readings with its CPU time (read after it, outside every window). After the
    // run, the core's caches and predictors hold what the run left there; before it, in lockstep,
    // what the partner left, which the reference saw and the run mostly did not
    // (docs/studies/reference-level.md).
    std::function<std::uint64_t()> read_reference;
    // After each run and everything that follows it (files, summary, progress): gives the turn.
    std::function<TurnOutcome(bool last_run_of_sweep)> give_turn;
};

// Adds to `hooks` the taking of turns through `turns`, which must outlive the sweep.
SweepHooks taking_turns(TurnTaker& turns, SweepHooks hooks = {});

// Runs that shared their CPU, or whose reference did, counted when the sweep reads the core
// clock and knows the counter's frequency (readings_format.hpp says how a run is told).
struct PreemptedRuns {
    double tsc_hz = 0;         // set by the caller; 0: nothing is counted
    std::uint64_t runs = 0;    // over the sweep
    std::string party_counts;  // "12, 13, 14": the counts that had any
};

// The warning for `tally`, one line without newline, or empty when no run was preempted.
std::string preempted_runs_warning(const PreemptedRuns& tally);

// Returns the process exit status (0 when complete).
int run_sweep(ProgressMeter& progress, const SweepHooks& hooks = {}, PreemptedRuns* tally = nullptr,
              const SweepPlan& plan = full_sweep());

}  // namespace kexbench::bench
