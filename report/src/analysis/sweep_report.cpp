#include "analysis/sweep_report.hpp"

#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/estimator.hpp"
#include "analysis/model_trust.hpp"
#include "analysis/steadiness.hpp"
#include "analysis/student_t.hpp"

namespace kexbench::report {
namespace {

std::optional<CostModel> fit_estimates(const std::vector<ModelPoint>& points) {
    return fit_cost_model(points, FitWeights::relative);
}

// Mean and t interval half-width of per-sweep coefficients (k - 1 degrees of freedom).
std::optional<double> replicate_half_width(const std::vector<double>& values) {
    if (values.size() < 2) return std::nullopt;
    const auto k = static_cast<double>(values.size());
    double mean = 0, squares = 0;
    for (const double v : values) mean += v;
    mean /= k;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return two_sided_critical_value(k - 1) * std::sqrt(squares / (k - 1) / k);
}

// The covariance of the mean of per-sweep (a, b) pairs, with the t value of k - 1 degrees of
// freedom: replicate_half_width() of each is its critical value times its standard error.
CoefficientCovariance replicate_covariance(const std::vector<double>& a,
                                           const std::vector<double>& b) {
    const auto k = static_cast<double>(a.size());
    double mean_a = 0, mean_b = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        mean_a += a[i] / k;
        mean_b += b[i] / k;
    }
    CoefficientCovariance out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        out.key_generation_variance += (a[i] - mean_a) * (a[i] - mean_a) / (k - 1) / k;
        out.derivation_variance += (b[i] - mean_b) * (b[i] - mean_b) / (k - 1) / k;
        out.covariance += (a[i] - mean_a) * (b[i] - mean_b) / (k - 1) / k;
    }
    out.critical_value = two_sided_critical_value(k - 1);
    return out;
}

Interval around(double centre, double half_width) {
    return {centre - half_width, centre + half_width};
}

ModelSummary summarise_model(const CostModel& fit, const std::vector<CostModel>& sweep_fits) {
    ModelSummary model{fit, std::nullopt, std::nullopt, false, {}, std::nullopt, 0, 0};
    if (sweep_fits.size() >= 2) {
        std::vector<double> a, b;
        for (const CostModel& f : sweep_fits) {
            a.push_back(f.key_generation_per_party);
            b.push_back(f.derivation);
        }
        model.key_generation_ci = around(fit.key_generation_per_party, *replicate_half_width(a));
        model.derivation_ci = around(fit.derivation, *replicate_half_width(b));
        model.covariance = replicate_covariance(a, b);
    } else if (fit.key_generation_standard_error && fit.derivation_standard_error) {
        const double t = two_sided_critical_value(static_cast<double>(fit.degrees_of_freedom)) *
                         kSingleSweepWidening;
        model.key_generation_ci =
            around(fit.key_generation_per_party, t * *fit.key_generation_standard_error);
        model.derivation_ci = around(fit.derivation, t * *fit.derivation_standard_error);
        if (fit.coefficient_covariance)
            model.covariance = CoefficientCovariance{
                *fit.key_generation_standard_error * *fit.key_generation_standard_error,
                *fit.derivation_standard_error * *fit.derivation_standard_error,
                *fit.coefficient_covariance, t};
    }
    model.distrust_reasons = distrust_reasons(fit);
    model.trustworthy = model.distrust_reasons.empty();
    return model;
}

}  // namespace

SweepReport summarise_side(const SweepSet& set, const HeadlineEstimator& statistic) {
    SweepReport report;
    report.statistic = statistic;
    report.folder = set.folder.string();
    report.values = set.values;
    report.sweeps = set.sweeps.size();

    // Per count: every sweep's runs (pooled for the classic statistics) and estimates.
    struct Gathered {
        std::vector<std::uint64_t> runs;
        std::vector<double> estimates;
        bool steady = true;
        const Sweep* only_sweep = nullptr;
    };
    std::map<unsigned, Gathered> gathered;
    std::vector<CostModel> sweep_fits;
    std::map<const Sweep*, CostModel> fit_of_sweep;
    for (const Sweep& sweep : set.sweeps) {
        std::vector<ModelPoint> points;
        std::map<unsigned, double>& sweep_estimates = report.estimates_by_sweep.emplace_back();
        for (const PartyResult& result : sweep.results) {
            Gathered& g = gathered[result.parties];
            const double estimate = count_estimate(result.cycles, statistic);
            sweep_estimates[result.parties] = estimate;
            g.runs.insert(g.runs.end(), result.cycles.begin(), result.cycles.end());
            g.estimates.push_back(estimate);
            g.steady = g.steady && assess_steadiness(result.cycles).steady;
            g.only_sweep = &sweep;
            if (estimate > 0) points.push_back({result.parties, estimate});
        }
        if (auto fit = fit_estimates(points)) {
            sweep_fits.push_back(*fit);
            fit_of_sweep.emplace(&sweep, *fit);
        }
    }

    std::vector<ModelPoint> combined;
    for (auto& [parties, g] : gathered) {
        CountSummary count;
        count.parties = parties;
        count.stats = summarise(g.runs);
        if (parties >= 2)
            count.median_per_derivation =
                count.stats.median / (static_cast<double>(parties) * (parties - 1));
        const RatioEstimate mean = geometric_mean_interval(g.estimates);
        count.estimate = mean.ratio;
        count.estimate_ci = mean.ci;
        if (g.estimates.size() == 1) {
            const auto fit = fit_of_sweep.find(g.only_sweep);
            if (fit != fit_of_sweep.end() && fit->second.relative_residual_sd) {
                const double half =
                    two_sided_critical_value(static_cast<double>(fit->second.degrees_of_freedom)) *
                    *fit->second.relative_residual_sd * kSingleSweepWidening;
                count.estimate_ci =
                    Interval{count.estimate * std::exp(-half), count.estimate * std::exp(half)};
            }
        }
        count.sweep_estimates = std::move(g.estimates);
        count.steady = g.steady;
        if (count.estimate > 0)
            combined.push_back({parties, count.estimate});
        else
            report.unfitted_counts.push_back(parties);
        report.counts.push_back(std::move(count));
    }
    if (auto fit = fit_estimates(combined))
        report.model =
            summarise_model(*fit, set.sweeps.size() >= 2 ? sweep_fits : std::vector<CostModel>{});
    return report;
}

void refit_on_counts(SweepReport& report, const CountRange& counts) {
    std::vector<ModelPoint> combined;
    for (const CountSummary& count : report.counts)
        if (counts.contains(count.parties) && count.estimate > 0)
            combined.push_back({count.parties, count.estimate});
    std::vector<CostModel> sweep_fits;
    for (const std::map<unsigned, double>& sweep : report.estimates_by_sweep) {
        std::vector<ModelPoint> points;
        for (const auto& [parties, estimate] : sweep)
            if (counts.contains(parties) && estimate > 0) points.push_back({parties, estimate});
        if (auto fit = fit_estimates(points)) sweep_fits.push_back(*fit);
    }
    report.model.reset();
    if (auto fit = fit_estimates(combined))
        report.model =
            summarise_model(*fit, report.sweeps >= 2 ? sweep_fits : std::vector<CostModel>{});
}

Prediction predict_setup(const ModelSummary& model, unsigned parties) {
    const double x1 = parties, x2 = x1 * (x1 - 1);
    Prediction out{model.fit.predict(x1), std::nullopt};
    if (!model.covariance) return out;
    const CoefficientCovariance& c = *model.covariance;
    const double variance = x1 * x1 * c.key_generation_variance + x2 * x2 * c.derivation_variance +
                            2 * x1 * x2 * c.covariance;
    const double half = c.critical_value * std::sqrt(std::max(variance, 0.0));
    out.ci = around(out.cycles, half);
    out.ci = widened_in_log(*out.ci, out.cycles, model.level_log_half_width);
    out.ci = floored_in_log(*out.ci, out.cycles, model.log_half_width_floor);
    return out;
}

SweepReport summarise_sweep(const Sweep& sweep) {
    return summarise_side(SweepSet{sweep.folder, {sweep}});
}

}  // namespace kexbench::report
