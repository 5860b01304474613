// A side's readings files and what the report says about them: which sweeps have every count's
// readings, whether the side can be given in core cycles and why not, and a warning per sweep
// whose context promised readings it lacks. Offers SideReadings and review_readings().
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/core_cycle_side.hpp"
#include "analysis/folder_checks.hpp"
#include "input/loaded_side.hpp"
#include "input/recorded_sweep.hpp"
#include "input/run_context.hpp"
#include "input/sweep_set.hpp"

namespace kexbench::report {

struct SideReadings {
    std::vector<RecordedSweep> sweeps;                 // one per sweep, in the side's order
    std::vector<bool> complete;                        // per sweep: every count has its readings
    std::optional<CoreCyclesUnavailable> unavailable;  // why the side cannot be in core cycles
    std::vector<Finding> findings;  // missing_readings warnings, naming the files
};

// The side's readings as loaded, checked against their contexts.
SideReadings review_readings(const LoadedSide& side);

}  // namespace kexbench::report
