// One side's summary, from one sweep or a set of sweeps of the same build: per party count the
// undisturbed-cost estimate with its 95 % interval, steadiness and today's statistics, and the
// cost model fitted to the estimates with intervals and a trust verdict. Offers summarise_side().
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cost_model.hpp"
#include "analysis/estimator.hpp"
#include "analysis/log_interval.hpp"
#include "analysis/statistics.hpp"
#include "input/sweep_set.hpp"

namespace kexbench::report {

// One sweep: the scatter of its counts around the model (or of per-count ratios between two
// sweeps) understates the uncertainty, since neighbouring counts share host phases (lag-1
// correlation about 0.4) and a whole sweep can run slow. On A/A pairs of sweeps of one build the
// t statistic of the mean log ratio exceeded its nominal 95 % bound by a factor of 1.9 (95th
// percentile), alike on a quiet host and a five times noisier one; one-sweep intervals are
// widened by this factor.
inline constexpr double kSingleSweepWidening = 2.0;

struct CountSummary {
    unsigned parties = 0;
    Summary stats;  // over the runs of every sweep that has this count
    // median / (N (N - 1)): every party derives one secret with each other party.
    std::optional<double> median_per_derivation;
    std::vector<double> sweep_estimates;  // one per sweep that has this count, in set order
    // Geometric mean of sweep_estimates. Its interval: with two or more sweeps, a t interval over
    // them; from one sweep, the sweep's scatter around its fitted model (counts run at different
    // times, so that scatter shows how far one count's estimate strays), widened by
    // kSingleSweepWidening; undefined without a fit.
    double estimate = 0;
    std::optional<Interval> estimate_ci;
    bool steady = true;  // no level shift inside the run series of any sweep
};

// A count that no sweep could estimate (through the reference, every sweep kept fewer than
// kMinUnpreemptedRuns of its runs to itself): in no figure, yet shown, with how many runs it kept.
struct CountWithoutEstimate {
    unsigned parties = 0;
    std::size_t kept_runs = 0;
    std::size_t runs = 0;
};

// The uncertainty of (a, b) that the intervals of a and b come from, whole: their variances and
// covariance, and the critical value a half-width is that many standard errors.
struct CoefficientCovariance {
    double key_generation_variance = 0;
    double derivation_variance = 0;
    double covariance = 0;
    double critical_value = 0;
};

// The party counts a model is fitted on, both ends included.
struct CountRange {
    unsigned first = 0;
    unsigned last = 0;
    bool contains(unsigned parties) const { return first <= parties && parties <= last; }
};

struct ModelSummary {
    CostModel fit;  // to the estimates, relative weights
    // From a set: the t interval of the per-sweep fits' spread around the fit; from one sweep:
    // the regression standard errors (n - 2 degrees of freedom) widened by kSingleSweepWidening.
    std::optional<Interval> key_generation_ci;
    std::optional<Interval> derivation_ci;
    bool trustworthy = false;
    std::vector<std::string> distrust_reasons;  // empty when trustworthy
    // What those intervals come from (the per-sweep fits' covariance over k, or the regression's),
    // for a prediction's; and the log half-width a one-sweep side's level adds to each interval,
    // or the least a set's intervals are (widen_side_for_level()).
    std::optional<CoefficientCovariance> covariance;
    double level_log_half_width = 0;
    double log_half_width_floor = 0;
};

struct SweepReport {
    std::string folder;
    SetValues values = SetValues::counter_ticks;  // the summarised set's: every figure's unit
    HeadlineEstimator statistic;                  // what each sweep's count estimate is
    std::size_t sweeps = 0;
    std::vector<CountSummary> counts;   // ascending party count
    std::optional<ModelSummary> model;  // nothing when too few counts to fit
    // Counts whose estimate is not above 0, which no run can cost (a broken counter, an edited
    // file): left out of the model, whose relative weights they would break.
    std::vector<unsigned> unfitted_counts;
    std::vector<CountWithoutEstimate> without_estimate;  // ascending party count
    // Per sweep, in set order: its estimate at each of its party counts (what comparisons
    // replicate over).
    std::vector<std::map<unsigned, double>> estimates_by_sweep;
};

SweepReport summarise_side(const SweepSet& set,
                           const HeadlineEstimator& statistic = kLowPercentile);
SweepReport summarise_sweep(const Sweep& sweep);  // a set of one

// The model fitted again, as summarise_side() fits it, on the counts in `counts` alone (the
// whole fit and every sweep's); nothing when fewer than kMinPartyCountsForFit counts remain.
void refit_on_counts(SweepReport& report, const CountRange& counts);

// The whole key setup of `parties` parties, a*N + b*N*(N-1), with its interval from the
// coefficients' covariance (and the level's half-width, in log terms); no interval without one.
struct Prediction {
    double cycles = 0;
    std::optional<Interval> ci;
};
Prediction predict_setup(const ModelSummary& model, unsigned parties);

}  // namespace kexbench::report
