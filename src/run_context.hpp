// What a reader needs to trust or reproduce a sweep's figures (build, crypto backend, CPU, counter
// frequency, date), gathered once before the first run, and warnings about what skews them.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "sweep_plan.hpp"

struct run_context {
    std::string version;
    std::string crypto_backend;
    std::string crypto_library;         // the file the X25519 code came from
    std::string crypto_library_sha256;  // its digest, or "unavailable (why)"
    std::string crypto_code;            // which X25519 implementation runs
    std::string compiler;
    std::string build_flags;  // build type and -m flags, and what they cover
    bool optimised = true;
    bool instrumented = false;  // built with sanitizers
    std::string cpu_model;
    int usable_cpus = 1;
    std::string allowed_cpus;  // the CPUs the process may run on, as a cpulist ("0-3,7")
    bool tsc_invariant = true;
    double tsc_hz = 0.0;                    // 0 when it could not be estimated
    std::vector<std::string> governors;     // distinct cpufreq governors; empty when not exposed
    std::string kernel_release;             // uname release
    bool take_turns = false;                // the sweep took turns with a partner, run by run
    std::uint64_t clock_chain_adds = 0;     // adds in one core-clock reading taken before each run
    std::string canary;                     // the vector canary, or "unavailable (why)"
    std::uint64_t canary_ops = 0;           // multiplies in one canary reading; 0 when unavailable
    std::uint64_t reference_exchanges = 0;  // key exchanges in one reference reading
    bool run_cpu_time = false;              // the readings keep each run's CPU time
    sweep_plan plan = full_sweep();         // the counts and runs the sweep runs
    std::time_t started = 0;
};

struct canary_support;

// The readings taken before each run, as context.txt records them: the chain's length, the
// canary's description and length (0 when it is unavailable, since then none is taken), and the
// reference's exchanges.
void record_readings_setup(run_context& context, const canary_support& canary);

// Spins for about 100 ms to estimate the counter's frequency, which also wakes the CPU from idle.
run_context collect_run_context();

std::string format_run_context(const run_context& context);
// Linux cpulist syntax for ascending CPU numbers: {0, 1, 2, 3, 7} gives "0-3,7".
std::string format_cpu_list(const std::vector<int>& ascending_cpus);
std::vector<std::string> run_context_warnings(const run_context& context);
