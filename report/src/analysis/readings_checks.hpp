// What a sweep's readings say that its context.txt or the hardware contradicts: canary ticks
// where the context says there was no canary, core clocks no x86-64 core runs at, a reference of
// another length than kexbench times, and CPU times no thread reads. Offers check_readings().
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/folder_checks.hpp"
#include "input/recorded_sweep.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

// Shipping x86-64 cores run between about 0.4 GHz (the lowest power state) and 6.2 GHz (the
// fastest boost), and record overclocks stay below 9.5 GHz; a chain that reads a clock outside
// 0.2 .. 10 GHz cannot be a measurement.
inline constexpr double kMinPlausibleCoreHz = 0.2e9;
inline constexpr double kMaxPlausibleCoreHz = 10e9;
// Up to this share of a sweep's chain readings may be impossibly fast and be left out, each
// named: readings garbled, not a chain other than the context's. More, and the sweep has no
// core cycles.
inline constexpr double kMaxImpossibleChainShare = 0.01;

// A sweep whose CPU times one thread cannot have read (formats::cpu_time_impossible()) on more
// than this share of its lines, and on more than one, has a CPU clock that cannot be trusted:
// a line or two is a fault of the line, the 1 % beyond it one of the clock.
inline constexpr double kMaxImpossibleCpuTimeShare = 0.01;

struct ReadingsCheck {
    // inconsistent_context warnings (a note for a CPU time or two), naming the file and value
    std::vector<Finding> findings;
    // Why no core-cycle figure of this sweep can be right (which file, and what), when so.
    std::optional<std::string> no_core_cycles;
    std::filesystem::path at_fault;  // the file no_core_cycles is about
};

// Checks the readings of `sweep`'s runs against `context` (the sweep's, which took the
// readings); canary ticks the context disowns are set to 0, so that every run counts as quiet,
// as without a canary, and a few impossibly fast chains take the ticks of the chain before. A
// run whose CPU time (or its reference's) is impossible is marked cpu_time_impossible; past
// kMaxImpossibleCpuTimeShare every CPU time is dropped instead, as if the sweep had kept none.
ReadingsCheck check_readings(const RunContext& context, RecordedSweep& sweep);

}  // namespace kexbench::report
