// Compares side B against side A (one sweep or a set of sweeps each) per party count and over
// all common counts, with 95 % intervals whose replicates are sweeps. Offers compare_summaries()
// and, summarising the sides first, compare_sides().
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/log_interval.hpp"
#include "analysis/sweep_report.hpp"
#include "input/sweep_set.hpp"

namespace kexbench::report {

// The per-count resolution that sweeps_needed aims at: a 95 % interval of +-5 %.
inline constexpr double kTargetResolutionPercent = 5.0;

struct CountComparison {
    unsigned parties = 0;
    double estimate_a = 0;  // the sides' headline estimates (see SweepReport)
    double estimate_b = 0;
    double median_a = 0;  // medians over every run of the side at this count
    double median_b = 0;
    std::optional<double> change_percent;  // estimate B / estimate A - 1; undefined at A = 0
    // Undefined when the row is not judged: a side with one sweep cannot show how far a single
    // count strays from sweep to sweep.
    std::optional<Interval> change_ci_percent;
    bool significant = false;  // judged, and the interval excludes 0
    bool steady = true;        // steady on both sides
};

struct OneSidedCount {
    unsigned parties = 0;
    double estimate = 0;
};

// How a comparison was judged: by the sweeps' count estimates (counter ticks, or core cycles
// from the clock alone); by pairs of runs that ran next to each other, in counter ticks (a
// lockstep pair of near-identical code, which the host slows alike); or each side through its
// own reference at its own quiet level (core cycles through the reference: different code,
// whatever the schedule), with the levels' uncertainty in every interval.
enum class Judged { sweeps, pairs, quiet_state };
const char* judged_name(Judged judged);  // "sweeps", "pairs", "quiet_state"

struct SweepComparison {
    HeadlineEstimator statistic;  // the sides' count estimates (the same on both)
    Judged judged = Judged::sweeps;
    // Judged by raw pairs through the reference: B's reference level over A's, which chose it.
    std::optional<double> pairs_level_ratio;
    std::size_t sweeps_a = 0;
    std::size_t sweeps_b = 0;
    std::vector<CountComparison> counts;  // party counts in both sides, ascending
    std::vector<OneSidedCount> only_in_a;
    std::vector<OneSidedCount> only_in_b;
    // Counts each side has runs of but no estimate (SweepReport::without_estimate).
    std::vector<CountWithoutEstimate> without_estimate_a;
    std::vector<CountWithoutEstimate> without_estimate_b;
    // Geometric means over the counts every sweep of both sides has; undefined without such
    // counts. The interval comes from the per-sweep geometric means when both sides have two or
    // more sweeps; when a side has one, from the scatter of the per-count ratios of the
    // estimates, widened by kSingleSweepWidening.
    std::optional<double> geomean_ratio;  // of estimate B / estimate A
    std::optional<Interval> geomean_ci;   // a ratio interval
    bool geomean_significant = false;     // the interval excludes 1
    std::string geomean_no_interval;      // why a geomean ratio has no interval, in words
    std::optional<double> geomean_estimate_a;
    std::optional<double> geomean_estimate_b;
    // The party counts the geometric means cover, ascending: after an interrupted sweep, fewer
    // than the counts compared.
    std::vector<unsigned> geomean_counts;
    // A side with one sweep: the scatter (standard deviation, %) of the per-count log ratios
    // around their mean, and how many sweeps per side would give per-count intervals of
    // +-kTargetResolutionPercent with that much noise.
    std::optional<double> count_noise_percent;
    std::optional<std::size_t> sweeps_needed;
    // How the runner ran the sides ("lockstep", "duet", "alternating"), when its record says.
    std::optional<std::string> schedule;
    // Judged by the pairs of runs that ran next to each other (a lockstep pair): the changes,
    // intervals and model ratios then come from the pairs of `paired_rounds` rounds.
    bool paired = false;
    std::size_t paired_rounds = 0;
    // B's cost model against A's: one derivation (b) and key generation per party (a), each
    // B / A with a 95 % interval; undefined without a fit or where A's coefficient is not positive.
    std::optional<double> derivation_ratio;
    std::optional<Interval> derivation_ratio_ci;
    std::optional<double> key_generation_ratio;
    std::optional<Interval> key_generation_ratio_ci;
    // Why a ratio above has no interval, in words ("a sweep of B has a <= 0 in its own fit").
    std::string derivation_no_interval, key_generation_no_interval;
    // Every side's model passes the trust checks (ModelSummary::trustworthy); when not, its a and
    // b describe the estimates poorly, and so do their ratios.
    bool models_trustworthy = true;
};

// From the sides' summaries (summarise_side), so that a caller that shows them too summarises
// each side once; both of one unit (std::invalid_argument otherwise).
SweepComparison compare_summaries(const SweepReport& a, const SweepReport& b);
SweepComparison compare_sides(const SweepSet& a, const SweepSet& b);
SweepComparison compare_sweeps(const Sweep& a, const Sweep& b);  // one sweep per side

}  // namespace kexbench::report
