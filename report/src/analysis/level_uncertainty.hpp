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

// How far one sweep's figures through the reference stray from the next sweep's beyond what its
// level's own error says (log standard deviation): the host's state shifts a run's cost against
// its reference's a little, alike over a whole sweep. On 8 sweeps of one build over 40 minutes,
// quiet to heavily loaded, b had a standard deviation of 0.45 % and the levels' own standard
// errors were 0.07 % to 0.18 % (docs/studies/reference-level.md). Pairs of runs in lockstep share
// that state and do not need it.
inline constexpr double kSweepStateLogSd = 0.0043;

// How far one process's reference level strays from another's of the same build beyond what
// either sweep's readings show (log standard deviation): where each process's memory landed
// moves the exchange's cost for its whole life, and the run's cost not always alike
// (docs/studies/reference-level.md). Part of every judgement of two levels: lockstep sides
// that claim one build, and rounds judged at the quiet state.
inline constexpr double kLevelProcessLogSd = 0.0025;

// The log standard error of B's level over A's over `rounds` lockstep rounds, from each side's
// mean level log standard error and the processes' term.
double rounds_level_ratio_se(double level_log_se_a, double level_log_se_b, std::size_t rounds);

// The log standard error of the scale of a one-sweep side's figures: its level's and the sweep's
// state, combined.
double single_sweep_scale_se(double level_log_se);

// Every interval of a one-sweep side through the reference (count estimates, a and b) widened,
// in log terms, by the scale's: sqrt(h^2 + (t se)^2), se from single_sweep_scale_se(). A set's
// intervals come from its sweeps' spread, which holds their levels' already, and are left as they
// are.
void widen_side_for_level(SweepReport& report, double level_log_se);

// Every interval of a comparison judged at the quiet state widened by what the two sides'
// levels leave uncertain in B's scale over A's (log standard error; 0 for two sets, whose
// replicates carry it); significance judged again.
void widen_comparison_for_levels(SweepComparison& comparison, double level_ratio_log_se);

// A lockstep pair is judged by its raw pairs of runs when the two sides' reference levels differ
// by less than this (the same or nearly the same code, which the host slows alike: A/A and a
// planted 2 % slowdown give the tightest answers that way), and at the quiet state otherwise:
// libsodium's AVX against its portable code (+28 %), Monocypher -O1 against -O3 (8 % to 11 %)
// and Monocypher against libsodium came out 3 % to 25 % off by raw pairs
// (docs/studies/reference-level.md).
inline constexpr double kPairsLevelDifference = 0.05;

}  // namespace kexbench::report
