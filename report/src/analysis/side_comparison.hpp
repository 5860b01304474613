// B against A: by their pairs of runs when they ran in lockstep, else as sets of sweeps, with the
// levels' uncertainty added when through the reference. Offers compare_sides().
#pragma once

#include <optional>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/folder_checks.hpp"
#include "analysis/reviewed_side.hpp"
#include "analysis/sweep_report.hpp"
#include "input/loaded_side.hpp"

namespace kexbench::report {

// Sides that ran in lockstep are judged by their pairs of runs: raw, when their references cost
// nearly the same (near-identical code), else each through its own reference, at the quiet
// state; others as sets of sweeps, at the quiet state when through the reference. Chosen before
// anything is judged. The pairing's and the levels' findings are added to `findings`.
SweepComparison compare_sides(const ReviewedSide& a, const ReviewedSide& b,
                              const std::optional<PairRunner>& runner, bool through_reference,
                              const SweepReport& report_a, const SweepReport& report_b,
                              std::vector<Finding>& findings);

}  // namespace kexbench::report
