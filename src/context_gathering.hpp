// What a reader needs to trust or reproduce a sweep's figures (build, crypto backend, CPU, counter
// frequency, date), gathered once before the first run, and warnings about what skews them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/context_format.hpp"
#include "sweep_plan.hpp"

namespace kexbench::bench {

// The facts context.txt records (filled where each is measured), and the forms kexbench keeps for
// itself: the counter frequency unrounded, the governors one by one, the plan.
struct GatheredContext {
    kexbench::formats::RunContext recorded;
    bool optimised = true;
    bool instrumented = false;  // built with sanitizers
    int usable_cpus = 1;
    double tsc_hz = 0.0;                 // 0 when it could not be estimated
    std::vector<std::string> governors;  // distinct cpufreq governors; empty when not exposed
    SweepPlan plan = full_sweep();       // the counts and runs the sweep runs
};

// The counter frequency, recorded in whole Hz (0 when it is not a positive number).
void record_counter_hz(GatheredContext& context, double hz);
// The governors, recorded comma separated, or unavailable when there are none.
void record_governors(GatheredContext& context, std::vector<std::string> governors);
// The counts and runs, recorded as counts and runs_per_count.
void record_plan(GatheredContext& context, const SweepPlan& plan);

struct CanarySupport;

// The readings taken before each run, as context.txt records them: the chain's length, the
// canary's description and length (0 when it is unavailable, since then none is taken), and the
// reference's exchanges.
void record_readings_setup(GatheredContext& context, const CanarySupport& canary);

// Spins for about 100 ms to estimate the counter's frequency, which also wakes the CPU from idle.
GatheredContext gather_context();

std::string format_gathered_context(const GatheredContext& context);
// Linux cpulist syntax for ascending CPU numbers: {0, 1, 2, 3, 7} gives "0-3,7".
std::string format_cpu_list(const std::vector<int>& ascending_cpus);
std::vector<std::string> context_warnings(const GatheredContext& context);

}  // namespace kexbench::bench
