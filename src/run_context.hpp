// What a reader needs to trust or reproduce a sweep's figures (build, crypto backend, CPU, counter
// frequency, date), gathered once before the first run, and warnings about what skews them.
#pragma once

#include <string>
#include <vector>

struct run_context {
    std::string version;
    std::string crypto_backend;
    std::string compiler;
    std::string build_flags;
    bool optimised = true;
    bool instrumented = false;  // built with sanitizers
    std::string cpu_model;
    int usable_cpus = 1;
    bool tsc_invariant = true;
    double tsc_hz = 0.0;                 // 0 when it could not be estimated
    std::vector<std::string> governors;  // distinct cpufreq governors; empty when not exposed
    std::string started_at;
};

// Spins for about 100 ms to estimate the counter's frequency, which also wakes the CPU from idle.
run_context collect_run_context();

std::string format_run_context(const run_context& context);
std::vector<std::string> run_context_warnings(const run_context& context);
