// B's cost model against A's for comparisons of sets or single sweeps: the ratios of one
// derivation (b) and of key generation per party (a), with 95 % intervals from the per-sweep
// fits of a set or, for one sweep, from its fit's standard errors widened as one-sweep intervals
// are. Offers add_model_ratios().
#pragma once

#include "analysis/comparison.hpp"
#include "analysis/sweep_report.hpp"

namespace kexbench::report {

// Sets the comparison's derivation and key generation ratios from the sides' models.
void add_model_ratios(SweepComparison& comparison, const SweepReport& a, const SweepReport& b);

}  // namespace kexbench::report
