// What a single sweep's reference level adds to the uncertainty of the figures scaled by it, and
// the choice between judging a lockstep pair by its raw pairs or at the quiet state. Offers
// kLevelCriticalValue, kLevelProcessLogSd, rounds_level_ratio_se(), widen_side_for_level(),
// widen_comparison_for_levels() and kPairsLevelDifference.
#pragma once

#include <cstddef>

#include "analysis/comparison.hpp"
#include "analysis/sweep_report.hpp"

namespace kexbench::report {

// Two-sided 95 % critical value for a level's standard error, which comes from the 18 counts'
// levels: t with 17 degrees of freedom.
inline constexpr double kLevelCriticalValue = 2.1098155778331806;

// How far one sweep's figures through the reference stray from the next's beyond its level's
// error (log sd); lockstep pairs share the host's state (docs/studies/reference-level.md).
inline constexpr double kSweepStateLogSd = 0.0043;

// How far one process's reference level strays from another's of the same build (log sd): where
// its memory landed moves the exchange's cost for its life (docs/studies/reference-level.md).
inline constexpr double kLevelProcessLogSd = 0.0025;

// The log standard error of B's level over A's over `rounds` lockstep rounds, from each side's
// mean level log standard error and the processes' term.
double rounds_level_ratio_se(double level_log_se_a, double level_log_se_b, std::size_t rounds);

// The log standard error of the scale of a one-sweep side's figures: its level's and the sweep's
// state, combined.
double single_sweep_scale_se(double level_log_se);

// Every interval of a one-sweep side through the reference (count estimates, a and b) widened,
// in log terms, by the scale's: sqrt(h^2 + (t se)^2), se from single_sweep_scale_se(). A set's
// intervals come from its sweeps' spread, which holds their levels' already, but two or three
// sweeps can agree by chance: they are never narrower than t se / sqrt(sweeps), what each sweep's
// scale leaves uncertain in their mean. `level_log_se`: the sweeps' mean.
void widen_side_for_level(SweepReport& report, double level_log_se);

// Every interval of a comparison judged at the quiet state widened by what the two sides'
// levels leave uncertain in B's scale over A's (log standard error; 0 for two sets, whose
// replicates carry it); significance judged again.
void widen_comparison_for_levels(SweepComparison& comparison, double level_ratio_log_se);

// Lockstep pairs are judged raw when the levels differ by less than this (code the host slows
// alike), else at the quiet state (docs/studies/reference-level.md: different code, raw).
inline constexpr double kPairsLevelDifference = 0.05;

}  // namespace kexbench::report
