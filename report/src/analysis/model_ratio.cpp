#include "model_ratio.hpp"

#include <cmath>
#include <vector>

#include "student_t.hpp"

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
// sweep: the fit's relative standard error, widened as every one-sweep interval is.
std::optional<LogSpread> log_spread(const SweepReport& side, Coefficient coefficient,
                                    std::optional<double> CostModel::*standard_error) {
    if (!side.model) return std::nullopt;
    const CostModel& fit = side.model->fit;
    if (side.sweeps >= 2) {
        std::vector<double> logs;
        for (const auto& estimates : side.estimates_by_sweep) {
            std::vector<ModelPoint> points;
            for (const auto& [parties, estimate] : estimates)
                if (estimate > 0) points.push_back({parties, estimate});
            const auto sweep_fit = fit_cost_model(points);
            if (!sweep_fit || !(coefficient(*sweep_fit) > 0)) return std::nullopt;
            logs.push_back(std::log(coefficient(*sweep_fit)));
        }
        const auto k = static_cast<double>(logs.size());
        double mean = 0, squares = 0;
        for (const double v : logs) mean += v;
        mean /= k;
        for (const double v : logs) squares += (v - mean) * (v - mean);
        return LogSpread{squares / (k - 1) / k, k - 1};
    }
    if (!(fit.*standard_error) || fit.degrees_of_freedom == 0) return std::nullopt;
    const double relative = kSingleSweepWidening * *(fit.*standard_error) / coefficient(fit);
    return LogSpread{relative * relative, static_cast<double>(fit.degrees_of_freedom)};
}

// B's coefficient over A's, with Welch's interval on the logs around it.
void ratio_of(const SweepReport& a, const SweepReport& b, Coefficient coefficient,
              std::optional<double> CostModel::*standard_error, std::optional<double>& ratio,
              std::optional<Interval>& ratio_ci) {
    if (!a.model || !b.model) return;
    const double of_a = coefficient(a.model->fit), of_b = coefficient(b.model->fit);
    if (!(of_a > 0) || !(of_b > 0)) return;
    ratio = of_b / of_a;
    const auto spread_a = log_spread(a, coefficient, standard_error);
    const auto spread_b = log_spread(b, coefficient, standard_error);
    if (!spread_a || !spread_b) return;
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
    for (const SweepReport* side : {&a, &b})
        if (side->model && !side->model->trustworthy) comparison.models_trustworthy = false;
    ratio_of(a, b, derivation_of, &CostModel::derivation_standard_error,
             comparison.derivation_ratio, comparison.derivation_ratio_ci);
    ratio_of(a, b, key_generation_of, &CostModel::key_generation_standard_error,
             comparison.key_generation_ratio, comparison.key_generation_ratio_ci);
}

}  // namespace kexbench::report
