// Loads one side of a report: a folder holding one sweep (its <N>.txt files) or a set of sweeps
// (subfolders, each holding one sweep). Offers SweepSet and load_sweep_set().
#pragma once

#include <filesystem>
#include <vector>

#include "input/result_dir.hpp"

namespace kexbench::report {

struct SweepSet {
    std::filesystem::path folder;
    // One sweep for a sweep folder; for a set, one per subfolder, in natural name order
    // ("2" before "10").
    std::vector<Sweep> sweeps;
};

// InputError when the folder cannot be read, holds neither result files nor subfolders, mixes
// result files with subfolders, or has a subfolder without result files (naming it).
SweepSet load_sweep_set(const std::filesystem::path& folder);

}  // namespace kexbench::report
