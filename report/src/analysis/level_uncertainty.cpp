/*
 * Widens the confidence intervals of figures scaled by a sweep's reference level, so that they
 * also hold what that level leaves uncertain. widen_side_for_level() treats one side's report and
 * widen_comparison_for_levels() a comparison of two. Both change the intervals in place, leave the
 * central figures alone and skip intervals that are absent. The work is done on logs, since an
 * error in the level multiplies the figures.
 */
#include "analysis/level_uncertainty.hpp"

#include <cmath>

namespace kexbench::report {
namespace {

// Percent changes become ratios for the log widening and are turned back after it: +5 % to +15 %
// around +10 % is handled as 1.05 to 1.15 around 1.10.
Interval widen_percent(const Interval& percent, double change_percent, double extra) {
    const Interval ratio = widened_in_log({1 + percent.low / 100, 1 + percent.high / 100},
                                          1 + change_percent / 100, extra);
    return {(ratio.low - 1) * 100, (ratio.high - 1) * 100};
}

// Each interval of a side scaled by its level (count estimates, b, a) replaced by
// `change(interval, centre)`.
template <typename Change>
void for_each_side_interval(SweepReport& report, const Change& change) {
    for (CountSummary& count : report.counts)
        if (count.estimate_ci) count.estimate_ci = change(*count.estimate_ci, count.estimate);
    if (!report.model) return;
    ModelSummary& model = *report.model;
    if (model.derivation_ci)
        model.derivation_ci = change(*model.derivation_ci, model.fit.derivation);
    if (model.key_generation_ci)
        model.key_generation_ci =
            change(*model.key_generation_ci, model.fit.key_generation_per_party);
}

}  // namespace

// Variances add: both levels' own and one process term for each side, divided by the rounds they
// are averaged over. With 0.003 on each side and 4 rounds this is sqrt(0.0000305 / 4), about
// 0.0028. Zero rounds give 0, which widen_comparison_for_levels() takes as nothing to add.
double rounds_level_ratio_se(double level_log_se_a, double level_log_se_b, std::size_t rounds) {
    if (rounds == 0) return 0;
    const double process = kLevelProcessLogSd * kLevelProcessLogSd;
    return std::sqrt(
        (level_log_se_a * level_log_se_a + level_log_se_b * level_log_se_b + 2 * process) /
        static_cast<double>(rounds));
}

double single_sweep_scale_se(double level_log_se) {
    return std::hypot(level_log_se, kSweepStateLogSd);
}

void widen_side_for_level(SweepReport& report, double level_log_se) {
    if (report.sweeps >= 2) {
        // For 4 sweeps with a level error of 0.003 the scale's error is about 0.0052 and the floor
        // 2.11 * 0.0052 / 2, about 0.0055 in log terms.
        const double floor = kLevelCriticalValue * single_sweep_scale_se(level_log_se) /
                             std::sqrt(static_cast<double>(report.sweeps));
        if (report.model) report.model->log_half_width_floor = floor;
        for_each_side_interval(report, [&](const Interval& interval, double centre) {
            return floored_in_log(interval, centre, floor);
        });
    }
    // Sets were handled above, and a report without sweeps has nothing to widen.
    if (report.sweeps != 1) return;
    const double extra = kLevelCriticalValue * single_sweep_scale_se(level_log_se);
    if (report.model) report.model->level_log_half_width = extra;
    for_each_side_interval(report, [&](const Interval& interval, double centre) {
        return widened_in_log(interval, centre, extra);
    });
}

void widen_comparison_for_levels(SweepComparison& comparison, double level_ratio_log_se) {
    const double extra = kLevelCriticalValue * level_ratio_log_se;
    // Also leaves everything as it was when the error is not a number.
    if (!(extra > 0)) return;
    for (CountComparison& row : comparison.counts) {
        if (!row.change_ci_percent || !row.change_percent) continue;
        row.change_ci_percent = widen_percent(*row.change_ci_percent, *row.change_percent, extra);
        // A wider interval can now reach no change, which is 0 for a row in percent and 1 for the
        // geomean ratio below, so a flag set before the widening may no longer hold.
        row.significant = !row.change_ci_percent->contains(0);
    }
    if (comparison.geomean_ci && comparison.geomean_ratio) {
        comparison.geomean_ci =
            widened_in_log(*comparison.geomean_ci, *comparison.geomean_ratio, extra);
        comparison.geomean_significant = !comparison.geomean_ci->contains(1);
    }
    if (comparison.derivation_ratio_ci && comparison.derivation_ratio)
        comparison.derivation_ratio_ci =
            widened_in_log(*comparison.derivation_ratio_ci, *comparison.derivation_ratio, extra);
    if (comparison.key_generation_ratio_ci && comparison.key_generation_ratio)
        comparison.key_generation_ratio_ci = widened_in_log(
            *comparison.key_generation_ratio_ci, *comparison.key_generation_ratio, extra);
}

}  // namespace kexbench::report
