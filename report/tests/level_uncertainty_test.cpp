#include "analysis/level_uncertainty.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kexbench::report {
namespace {

// Each round's levels add their own errors and two processes' terms; the mean over k rounds
// has 1 / sqrt(k) of that standard error.
TEST(LevelUncertainty, TheRoundsLevelTermShrinksWithTheSquareRootOfTheRounds) {
    const double one = rounds_level_ratio_se(0.001, 0.002, 1);
    EXPECT_NEAR(one, std::sqrt(0.001 * 0.001 + 0.002 * 0.002 + 2 * 0.0025 * 0.0025), 1e-12);
    EXPECT_NEAR(rounds_level_ratio_se(0.001, 0.002, 4), one / 2, 1e-12);
    EXPECT_NEAR(rounds_level_ratio_se(0.001, 0.002, 9), one / 3, 1e-12);
    EXPECT_EQ(rounds_level_ratio_se(0.001, 0.002, 0), 0);
}

// A change of +1 % (0.2 % .. 1.8 %) is significant; widened by a level term of 1 % log standard
// error (t 2.11: +-2.1 %) its interval holds 0, and it is judged again: a "~", as is the geomean.
TEST(LevelUncertainty, AChangeWidenedPastZeroIsNoLongerSignificant) {
    SweepComparison comparison;
    CountComparison row;
    row.parties = 5;
    row.change_percent = 1.0;
    row.change_ci_percent = Interval{0.2, 1.8};
    row.significant = true;
    CountComparison clear = row;
    clear.parties = 6;
    clear.change_percent = 30.0;
    clear.change_ci_percent = Interval{29.0, 31.0};
    comparison.counts = {row, clear};
    comparison.geomean_ratio = 1.01;
    comparison.geomean_ci = Interval{1.002, 1.018};
    comparison.geomean_significant = true;
    widen_comparison_for_levels(comparison, 0.01);
    ASSERT_TRUE(comparison.counts[0].change_ci_percent);
    EXPECT_LT(comparison.counts[0].change_ci_percent->low, 0);
    EXPECT_FALSE(comparison.counts[0].significant);
    EXPECT_TRUE(comparison.counts[1].significant);
    EXPECT_LT(comparison.geomean_ci->low, 1);
    EXPECT_FALSE(comparison.geomean_significant);
}

// Two sweeps that agree to 0.05 % give a spread interval of about +-0.3 %; each sweep's scale is
// uncertain by 0.1 % (level) and the sweep state's 0.43 %, so their mean cannot be known to
// better than t sqrt(0.1^2 + 0.43^2) % / sqrt(2) = +-0.66 %: that floor applies to b, a, each
// count and a prediction. A set whose spread is already wider keeps its interval.
TEST(LevelUncertainty, ASetOfFewSweepsThatAgreeByChanceIsNoNarrowerThanTheirScales) {
    const double level_se = 0.001;
    const double floor =
        kLevelCriticalValue * std::hypot(level_se, kSweepStateLogSd) / std::sqrt(2);
    auto set_of_two = [](double half_width) {
        SweepReport report;
        report.sweeps = 2;
        CountSummary count;
        count.parties = 5;
        count.estimate = 2.0e6;
        count.estimate_ci = Interval{2.0e6 * (1 - half_width), 2.0e6 * (1 + half_width)};
        report.counts = {count};
        CostModel fit;
        fit.key_generation_per_party = 1.0e5;
        fit.derivation = 1.2e5;
        ModelSummary model{fit,
                           Interval{1.0e5 * (1 - half_width), 1.0e5 * (1 + half_width)},
                           Interval{1.2e5 * (1 - half_width), 1.2e5 * (1 + half_width)},
                           true,
                           {},
                           CoefficientCovariance{0, 0, 0, 12.7},
                           0,
                           0};
        report.model = model;
        return report;
    };
    SweepReport agreeing = set_of_two(0.003);
    widen_side_for_level(agreeing, level_se);
    EXPECT_NEAR(std::log(agreeing.model->derivation_ci->high / 1.2e5), floor, 1e-9);
    EXPECT_NEAR(std::log(1.2e5 / agreeing.model->derivation_ci->low), floor, 1e-9);
    EXPECT_NEAR(std::log(agreeing.model->key_generation_ci->high / 1.0e5), floor, 1e-9);
    EXPECT_NEAR(std::log(agreeing.counts[0].estimate_ci->high / 2.0e6), floor, 1e-9);
    const Prediction setup = predict_setup(*agreeing.model, 100);
    ASSERT_TRUE(setup.ci);
    EXPECT_NEAR(std::log(setup.ci->high / setup.cycles), floor, 1e-9);

    SweepReport scattered = set_of_two(0.02);
    widen_side_for_level(scattered, level_se);
    EXPECT_DOUBLE_EQ(scattered.model->derivation_ci->high, 1.2e5 * 1.02);
    EXPECT_DOUBLE_EQ(scattered.counts[0].estimate_ci->low, 2.0e6 * 0.98);
}

}  // namespace
}  // namespace kexbench::report
