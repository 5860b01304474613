// Loads one side of a report: a folder holding one sweep (its <N>.txt files) or a set of sweeps
// (subfolders, each holding one sweep), in counter ticks until converted to core cycles.
// Offers SetValues, SweepSet and load_sweep_set().
#pragma once

#include <filesystem>
#include <vector>

#include "input/result_dir.hpp"

namespace kexbench::report {

// What a set's run values count: the counter's ticks, as result files hold them, or core cycles,
// as the readings convert them to.
enum class SetValues { counter_ticks, core_cycles };

struct SweepSet {
    std::filesystem::path folder;
    // One sweep for a sweep folder; for a set, one per subfolder, in natural name order
    // ("2" before "10").
    std::vector<Sweep> sweeps;
    SetValues values = SetValues::counter_ticks;  // of every PartyResult::cycles in sweeps
};

// InputError when the folder cannot be read, holds neither result files nor subfolders, mixes
// result files with subfolders, or has a subfolder without result files (naming it).
SweepSet load_sweep_set(const std::filesystem::path& folder);

}  // namespace kexbench::report
