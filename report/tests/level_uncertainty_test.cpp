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

}  // namespace
}  // namespace kexbench::report
