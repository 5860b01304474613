// Judges a lockstep pair by its pairs of runs: per count and round, the median of the log ratios
// of each run of B to A's runs on either side of it, averaged over the rounds; 95 % intervals
// from a moving-block bootstrap over consecutive pairs (fixed seed) with the rounds' and counts'
// own spread added, one resampling shared by the counts, their geometric mean and the cost
// model's ratios. Offers BootstrapSettings, PairedChanges, judge_pairs() and apply_pairs().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/cost_model.hpp"
#include "analysis/lockstep_pairing.hpp"
#include "analysis/log_interval.hpp"

namespace kexbench::report {

// How the intervals are made; docs/studies/lockstep.md has the measurements behind each default.
// Every replicate of the resampling carries three parts: the bootstrap's over the pairs (widened),
// the counts' own scatter around the model beyond it (PairedChanges::count_spread), and a shift
// shared by every count of a round (process_sd).
struct BootstrapSettings {
    // Consecutive pairs share the host's state for longer than one pair, so they are resampled
    // in blocks of this many.
    std::size_t block_length = 10;
    std::size_t replicates = 1000;
    // On same-build rounds the bootstrap's spread held the truth in 90 to 92 % of the counts, not
    // 95 %: the host's disturbances are heavier-tailed and less steady than a resample of one
    // count shows. Its deviations are multiplied by this.
    double widening = 1.2;
    // What the pairs of one round cannot show: rounds differ by more than their pairs say, alike
    // over every count (the host's longer phases, where each process's memory landed): by 0.05 %
    // between same-build rounds, 0.15 % with B slowed by 2 %. The standard deviation of that
    // shift per round (log scale), divided by sqrt(rounds).
    double process_sd = 0.0015;
    // A shorter round (kexbench --counts, --runs) of fewer runs a side than this carries the
    // shift scaled by sqrt(runs / full_process_runs): quick rounds of 150 and 500 runs strayed
    // from the full rounds' answer by no more than their resampling says, at every load
    // (docs/studies/quick.md), where 0.15 % would have made their intervals twice too wide.
    double full_process_runs = 1000;
    std::uint64_t seed = 0x6b6578626e6368;  // fixed: the same files give the same report
};

struct PairedCountChange {
    unsigned parties = 0;
    std::size_t pairs = 0;  // over all rounds
    // Per round: the median of log(B_i / A_i) averaged with the median of the log ratios of B_i
    // to A's run on its other side (when the round's order is known); then the mean over rounds.
    double log_ratio = 0;
    Interval log_ratio_ci;  // 95 %
};

struct PairedChanges {
    std::size_t rounds = 0;
    std::vector<PairedCountChange> counts;  // ascending; the counts every round has
    double geomean_log_ratio = 0;           // mean of the counts' log ratios
    Interval geomean_log_ratio_ci;
    // The cost model fitted to A's estimates and to A's estimates times the paired ratios:
    // B's a and b over A's, undefined when A's fit is missing or not positive there.
    std::optional<double> derivation_ratio;
    std::optional<Interval> derivation_ratio_ci;
    std::optional<double> key_generation_ratio;
    std::optional<Interval> key_generation_ratio_ci;
    // How far the counts' changes scatter around the change the fitted models give, beyond what
    // their pairs show (log scale): part of every interval.
    double count_spread = 0;
};

// `estimates_a`: A's headline estimate per party count, the base the model ratios are fitted
// on. Pairs with a zero on either side carry no ratio and are left out.
PairedChanges judge_pairs(std::span<const PairedRound> rounds,
                          std::span<const ModelPoint> estimates_a,
                          const BootstrapSettings& settings = {});

// Replaces the comparison's per-count changes, the geomean and the model ratios with the
// paired ones, and marks it paired.
void apply_pairs(SweepComparison& comparison, const PairedChanges& changes);

}  // namespace kexbench::report
