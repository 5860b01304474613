// Builds ranked by one derivation (b): each with its interval, its b over the cheapest's judged as
// any two sides are, whether it stands apart from the build above it, a, and the whole key
// setup's predicted cost at chosen group sizes. Offers PredictedSetup, RankedBuild, Ranking,
// rank_sides() and rank_instructions().
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/folder_checks.hpp"
#include "analysis/instruction_counts.hpp"
#include "analysis/sweep_report.hpp"
#include "input/loaded_side.hpp"

namespace kexbench::report {

struct ReviewedSide;  // reviewed_side.hpp, which builds on the result this is part of

// a*N + b*N*(N-1) at N parties, in the report's unit and in seconds.
struct PredictedSetup {
    unsigned parties = 0;
    double cycles = 0;
    std::optional<Interval> cycles_ci;
    std::optional<double> seconds;  // at the build's clock (RankedBuild::clock_hz)
    std::optional<Interval> seconds_ci;
};

struct RankedBuild {
    std::size_t side = 0;  // its index in ReportResult::sides
    std::string label;     // its folder's name, or the folder as given when names repeat
    std::optional<std::string> crypto, crypto_code;  // its first sweep's context.txt
    std::optional<double> derivation;                // b; nothing without a fit
    std::optional<Interval> derivation_ci;
    std::optional<double> key_generation_per_party;  // a
    std::optional<Interval> key_generation_per_party_ci;
    bool trustworthy = false;  // its model passes the trust checks
    // b over the cheapest's, judged as a comparison of the two sides (the cheapest: 1, and
    // nothing judged); the interval's absence said in words.
    std::optional<double> ratio_to_cheapest;
    std::optional<Interval> ratio_to_cheapest_ci;
    std::string ratio_no_interval;
    std::optional<Judged> judged;
    // b over the build's above it, judged the same way; `tied` when that interval holds 1.
    std::optional<double> ratio_to_above;
    std::optional<Interval> ratio_to_above_ci;
    bool tied_with_above = false;
    // What seconds are from: the median core clock of its counts with core cycles, else the
    // counter frequency.
    std::optional<double> clock_hz;
    std::vector<PredictedSetup> predicted;  // one per --at group size, in its order
};

struct Ranking {
    std::vector<RankedBuild> builds;  // cheapest b first; builds without a fit last
    std::vector<unsigned> at;
    std::optional<CountRange> fit_counts;
    // Instruction counts: every figure exact, without intervals, nothing judged, and builds tied
    // when their b are equal.
    bool exact = false;
};

// The sides ranked; `clocks` per side as ReportResult holds them (nothing when unknown). Each
// pair's comparison findings (pairing, levels) are added to `findings` once.
Ranking rank_sides(const std::vector<ReviewedSide>& sides, const std::vector<SweepReport>& reports,
                   const std::vector<std::string>& folders, const LoadedSides& loaded,
                   const std::vector<std::optional<double>>& clocks, bool through_reference,
                   const std::vector<unsigned>& at, const std::optional<CountRange>& fit_counts,
                   std::vector<Finding>& findings);

// Instruction counts of the folders, ranked by their b (exact); `crypto` per folder, as read.
Ranking rank_instructions(const std::vector<std::string>& folders,
                          const std::vector<std::optional<std::string>>& crypto,
                          const std::vector<InstructionSummary>& summaries,
                          const std::vector<unsigned>& at);

}  // namespace kexbench::report
