#include "analysis/comparison.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "analysis/model_ratio.hpp"
#include "analysis/student_t.hpp"

namespace kexbench::report {
namespace {

struct SideView {
    std::map<unsigned, const CountSummary*> by_parties;
    // Per sweep: its estimate per party count.
    const std::vector<std::map<unsigned, double>>& sweep_estimates;
};

SideView view_of(const SweepReport& report) {
    SideView view{{}, report.estimates_by_sweep};
    for (const CountSummary& count : report.counts) view.by_parties[count.parties] = &count;
    return view;
}

Interval percent_of(const Interval& ratio) {
    return {(ratio.low - 1) * 100, (ratio.high - 1) * 100};
}

CountComparison compare_count(const CountSummary& a, const CountSummary& b) {
    CountComparison row;
    row.parties = a.parties;
    row.estimate_a = a.estimate;
    row.estimate_b = b.estimate;
    row.median_a = a.stats.median;
    row.median_b = b.stats.median;
    row.steady = a.steady && b.steady;
    if (a.estimate > 0) row.change_percent = (b.estimate / a.estimate - 1) * 100;
    if (a.estimate > 0 && b.estimate > 0 && a.sweep_estimates.size() >= 2 &&
        b.sweep_estimates.size() >= 2) {
        const RatioEstimate ratio = ratio_interval(a.sweep_estimates, b.sweep_estimates);
        if (ratio.ci) {
            row.change_ci_percent = percent_of(*ratio.ci);
            row.significant = !ratio.ci->contains(1);
        }
    }
    return row;
}

std::vector<double> per_sweep_geomeans(const SideView& side, const std::vector<unsigned>& counts) {
    std::vector<double> geomeans;
    for (const auto& estimates : side.sweep_estimates) {
        double log_sum = 0;
        for (const unsigned parties : counts) log_sum += std::log(estimates.at(parties));
        geomeans.push_back(std::exp(log_sum / static_cast<double>(counts.size())));
    }
    return geomeans;
}

// Counts that every sweep on both sides has, with positive estimates everywhere.
std::vector<unsigned> fully_shared_counts(const SideView& a, const SideView& b) {
    std::vector<unsigned> shared;
    for (const auto& [parties, count] : a.by_parties) {
        bool everywhere = true;
        for (const SideView* side : {&a, &b})
            for (const auto& estimates : side->sweep_estimates) {
                const auto found = estimates.find(parties);
                everywhere = everywhere && found != estimates.end() && found->second > 0;
            }
        if (everywhere) shared.push_back(parties);
    }
    return shared;
}

// Each side's fitted cost at `parties`; nothing without a model or at a cost that is not positive.
std::optional<double> model_cost_at(const SweepReport& report, unsigned parties) {
    if (!report.model) return std::nullopt;
    const double n = parties;
    const double cost =
        report.model->fit.key_generation_per_party * n + report.model->fit.derivation * n * (n - 1);
    return cost > 0 ? std::optional<double>(cost) : std::nullopt;
}

void add_geomean(SweepComparison& comparison, const SideView& a, const SideView& b,
                 const SweepReport& report_a, const SweepReport& report_b) {
    const std::vector<unsigned> shared = fully_shared_counts(a, b);
    if (shared.empty()) return;
    comparison.geomean_counts = shared;
    const std::vector<double> geomeans_a = per_sweep_geomeans(a, shared);
    const std::vector<double> geomeans_b = per_sweep_geomeans(b, shared);
    RatioEstimate ratio;
    if (geomeans_a.size() >= 2 && geomeans_b.size() >= 2) {
        ratio = ratio_interval(geomeans_a, geomeans_b);
    } else {
        // A side with one sweep: the counts ran at different times, so their ratios are roughly
        // independent draws of the host's noise, once the interval is widened for the phases
        // neighbouring counts share. (Borrowing the spread of the other side's sweeps instead
        // marked 12 % of same-build comparisons: sweeps differ in how noisy they are.)
        // Different code changes by a different share at each N (a and b move apart): that
        // growth is the change, not noise, so the scatter is measured around the change the two
        // fitted models give at each count.
        std::vector<double> ratios, around_models;
        for (const unsigned parties : shared) {
            const double ratio_here =
                b.by_parties.at(parties)->estimate / a.by_parties.at(parties)->estimate;
            ratios.push_back(ratio_here);
            const auto cost_a = model_cost_at(report_a, parties);
            const auto cost_b = model_cost_at(report_b, parties);
            if (cost_a && cost_b) around_models.push_back(ratio_here / (*cost_b / *cost_a));
        }
        ratio = geometric_mean_interval(ratios);
        if (ratio.ci && around_models.size() == ratios.size() && ratios.size() >= 4) {
            const RatioEstimate scatter = geometric_mean_interval(around_models);
            ratio.log_standard_error = scatter.log_standard_error;
            const double half =
                two_sided_critical_value(ratio.degrees_of_freedom) * ratio.log_standard_error;
            ratio.ci = Interval{ratio.ratio * std::exp(-half), ratio.ratio * std::exp(half)};
        }
        if (ratio.ci) {
            const double count_sd =
                ratio.log_standard_error * std::sqrt(ratio.degrees_of_freedom + 1);
            ratio = widened(ratio, kSingleSweepWidening);
            comparison.count_noise_percent = count_sd * 100;
            // k sweeps per side: Welch's interval on per-sweep log estimates, each side's spread
            // s / sqrt(2), is t(2k - 2) * s / sqrt(k) wide on either side; s widens the count
            // scatter, as the geomean's interval does, for what one pair of sweeps cannot show.
            const double sweep_sd = count_sd * kSingleSweepWidening;
            const double target = std::log1p(kTargetResolutionPercent / 100);
            for (std::size_t k = 2; k <= 1000; ++k) {
                const double half = two_sided_critical_value(2.0 * static_cast<double>(k) - 2) *
                                    sweep_sd / std::sqrt(static_cast<double>(k));
                if (half <= target) {
                    comparison.sweeps_needed = k;
                    break;
                }
            }
        }
    }
    comparison.geomean_ratio = ratio.ratio;
    comparison.geomean_ci = ratio.ci;
    if (!ratio.ci)
        comparison.geomean_no_interval =
            shared.size() == 1 ? "one count (N = " + std::to_string(shared.front()) +
                                     ") in every sweep of both sides shows no scatter to measure"
                               : "the sweeps show no spread to measure";
    comparison.geomean_significant = ratio.ci && !ratio.ci->contains(1);
    comparison.geomean_estimate_a = geometric_mean_interval(geomeans_a).ratio;
    comparison.geomean_estimate_b = geometric_mean_interval(geomeans_b).ratio;
}

}  // namespace

const char* judged_name(Judged judged) {
    switch (judged) {
        case Judged::pairs:
            return "pairs";
        case Judged::quiet_state:
            return "quiet_state";
        case Judged::sweeps:
            break;
    }
    return "sweeps";
}

SweepComparison compare_summaries(const SweepReport& a, const SweepReport& b) {
    // A ratio of counter ticks to core cycles would read the clock as a change in cost.
    if (a.values != b.values)
        throw std::invalid_argument("compare_summaries: the sides' values are in different units");
    const SideView view_a = view_of(a), view_b = view_of(b);
    SweepComparison comparison;
    comparison.statistic = a.statistic;
    comparison.sweeps_a = a.sweeps;
    comparison.sweeps_b = b.sweeps;
    std::set<unsigned> all;
    for (const auto& [parties, count] : view_a.by_parties) all.insert(parties);
    for (const auto& [parties, count] : view_b.by_parties) all.insert(parties);
    for (const unsigned parties : all) {
        const auto in_a = view_a.by_parties.find(parties);
        const auto in_b = view_b.by_parties.find(parties);
        if (in_b == view_b.by_parties.end())
            comparison.only_in_a.push_back({parties, in_a->second->estimate});
        else if (in_a == view_a.by_parties.end())
            comparison.only_in_b.push_back({parties, in_b->second->estimate});
        else
            comparison.counts.push_back(compare_count(*in_a->second, *in_b->second));
    }
    comparison.without_estimate_a = a.without_estimate;
    comparison.without_estimate_b = b.without_estimate;
    add_geomean(comparison, view_a, view_b, a, b);
    add_model_ratios(comparison, a, b);
    return comparison;
}

SweepComparison compare_sides(const SweepSet& a, const SweepSet& b) {
    return compare_summaries(summarise_side(a), summarise_side(b));
}

SweepComparison compare_sweeps(const Sweep& a, const Sweep& b) {
    return compare_sides(SweepSet{a.folder, {a}}, SweepSet{b.folder, {b}});
}

}  // namespace kexbench::report
