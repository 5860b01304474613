/*
 * Divides B's fitted coefficients by A's and puts an interval around each ratio. Each side yields
 * a variance and degrees of freedom for its log coefficient, either from refitting every sweep of
 * a set or from the single fit's standard error; the two are then combined on the log scale. A
 * ratio can be set without its interval, in which case a text says which side lacked what.
 */
#include "analysis/model_ratio.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "analysis/student_t.hpp"

namespace kexbench::report {
namespace {

// The spread of one side's log coefficient: its variance and degrees of freedom.
struct LogSpread {
    double variance = 0;
    double degrees_of_freedom = 0;
};

using Coefficient = double (*)(const CostModel&);

double derivation_of(const CostModel& fit) { return fit.derivation; }
double key_generation_of(const CostModel& fit) { return fit.key_generation_per_party; }

// A set: the variance of the mean log coefficient over its sweeps' own fits (k - 1 df). One
// sweep: the fit's relative standard error, widened as every one-sweep interval is. Without
// either, `why` says what is lacking; `name` is the coefficient's ("b"), `side_name` "A" or "B".
std::optional<LogSpread> log_spread(const SweepReport& side, Coefficient coefficient,
                                    std::optional<double> CostModel::*standard_error,
                                    const std::string& name, const std::string& side_name,
                                    std::string& why) {
    if (!side.model) return std::nullopt;
    const CostModel& fit = side.model->fit;
    if (side.sweeps >= 2) {
        std::vector<double> logs;
        for (std::size_t s = 0; s < side.estimates_by_sweep.size(); ++s) {
            // Each sweep is refitted from its own estimates, so the spread between sweeps is
            // measured directly rather than taken from the side's overall fit.
            std::vector<ModelPoint> points;
            for (const auto& [parties, estimate] : side.estimates_by_sweep[s])
                if (estimate > 0) points.push_back({parties, estimate});
            const auto sweep_fit = fit_cost_model(points);
            const std::string sweep = "sweep " + std::to_string(s + 1) + " of " + side_name;
            if (!sweep_fit) {
                why = sweep + " has too few counts above 0 to fit its own model";
                return std::nullopt;
            }
            // One unusable sweep ends the attempt: dropping it would understate the set's spread.
            if (!(coefficient(*sweep_fit) > 0)) {
                why = sweep + " has " + name + " <= 0 in its own fit, which has no log";
                return std::nullopt;
            }
            logs.push_back(std::log(coefficient(*sweep_fit)));
        }
        const auto k = static_cast<double>(logs.size());
        double mean = 0, squares = 0;
        for (const double v : logs) mean += v;
        mean /= k;
        for (const double v : logs) squares += (v - mean) * (v - mean);
        // Dividing by k - 1 and again by k gives the variance of the mean, which needs at least
        // two sweeps' logs. Logs 0, 0.02 and 0.04 give 0.0008 / 2 / 3 = 0.000133 with 2 degrees of
        // freedom.
        return LogSpread{squares / (k - 1) / k, k - 1};
    }
    // Zero degrees of freedom must stop here, since ratio_of() divides by them.
    if (!(fit.*standard_error) || fit.degrees_of_freedom == 0) {
        why = side_name + "'s fit has no standard error (too few counts)";
        return std::nullopt;
    }
    // For small errors, the standard error of a log is about the relative error: 20 on a
    // coefficient of 1000 is 0.02 before widening. ratio_of() has already checked that the
    // coefficient is above 0.
    const double relative = kSingleSweepWidening * *(fit.*standard_error) / coefficient(fit);
    return LogSpread{relative * relative, static_cast<double>(fit.degrees_of_freedom)};
}

// B's coefficient over A's, with Welch's interval on the logs around it.
void ratio_of(const SweepReport& a, const SweepReport& b, Coefficient coefficient,
              std::optional<double> CostModel::*standard_error, const std::string& name,
              std::optional<double>& ratio, std::optional<Interval>& ratio_ci,
              std::string& no_interval) {
    if (!a.model || !b.model) return;
    const double of_a = coefficient(a.model->fit), of_b = coefficient(b.model->fit);
    // A coefficient at or below 0 has no log, so neither the ratio nor a reason is written.
    if (!(of_a > 0) || !(of_b > 0)) return;
    // Set before the spreads are sought, so the ratio survives when no interval can be formed.
    ratio = of_b / of_a;
    // A is tried first; if it fails, B is not examined and the reason names A.
    const auto spread_a = log_spread(a, coefficient, standard_error, name, "A", no_interval);
    if (!spread_a) return;
    const auto spread_b = log_spread(b, coefficient, standard_error, name, "B", no_interval);
    if (!spread_b) return;
    // These are already variances of the log coefficients, so they add without dividing by a
    // count. With 0.0001 on 2 degrees of freedom and 0.0003 on 16, the result has about 15.
    const double variance = spread_a->variance + spread_b->variance;
    const double dof =
        variance > 0 ? variance * variance /
                           (spread_a->variance * spread_a->variance / spread_a->degrees_of_freedom +
                            spread_b->variance * spread_b->variance / spread_b->degrees_of_freedom)
                     : spread_a->degrees_of_freedom + spread_b->degrees_of_freedom;
    const double half = two_sided_critical_value(dof) * std::sqrt(variance);
    ratio_ci = Interval{*ratio * std::exp(-half), *ratio * std::exp(half)};
}

}  // namespace

void add_model_ratios(SweepComparison& comparison, const SweepReport& a, const SweepReport& b) {
    // The flag is only ever cleared here, not set; a side without a model leaves it alone.
    for (const SweepReport* side : {&a, &b})
        if (side->model && !side->model->trustworthy) comparison.models_trustworthy = false;
    // The accessor and the standard error member must name the same coefficient, as nothing in
    // ratio_of() checks that they match.
    ratio_of(a, b, derivation_of, &CostModel::derivation_standard_error, "b",
             comparison.derivation_ratio, comparison.derivation_ratio_ci,
             comparison.derivation_no_interval);
    ratio_of(a, b, key_generation_of, &CostModel::key_generation_standard_error, "a",
             comparison.key_generation_ratio, comparison.key_generation_ratio_ci,
             comparison.key_generation_no_interval);
}

}  // namespace kexbench::report
