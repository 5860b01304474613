// What the report says about the sweeps of one side beyond their figures: each sweep's
// context.txt, the checks of its folder, and the side's counter frequency. Offers SideReview,
// review_side() and review_hosts().
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "analysis/folder_checks.hpp"
#include "input/loaded_side.hpp"
#include "input/result_dir.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

struct SideReview {
    std::vector<std::optional<RunContext>> contexts;  // one per sweep, in the side's order
    std::vector<Finding> findings;                    // every sweep's, then the set's own
    // The mean of the sweeps' measured frequencies; nothing unless every sweep has one.
    std::optional<double> counter_hz;
};

// Checks every folder by its context.txt and result file times, as loaded; the sweeps of a set
// are also checked for like hosts against the first, and for sweeps that ran at the same time.
SideReview review_side(const LoadedSide& side);

// A comparison's hosts: the first sweep of each side against the other's; and any sweep that
// is on both sides.
std::vector<Finding> review_hosts(std::span<const Sweep> a, const SideReview& review_a,
                                  std::span<const Sweep> b, const SideReview& review_b);

}  // namespace kexbench::report
