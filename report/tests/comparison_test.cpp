#include "analysis/comparison.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "noisy_sweeps.hpp"
#include "output/comparison_table.hpp"

namespace kexbench::report {
namespace {

using testing::constant_sweep;
using testing::model_cost;
using testing::noisy_sweep;
using testing::sweep_set_of;

const std::vector<unsigned> kCounts{3, 4, 5};

// A sweep whose estimate at every count is 1e9 * exp(log_offset) (every run alike).
Sweep sweep_at(double log_offset) {
    return constant_sweep(kCounts, [&](unsigned) { return 1e9 * std::exp(log_offset); });
}

TEST(CompareSides, ASetScaledByAKnownFactorShowsThatFactor) {
    std::vector<Sweep> a, b;
    for (const double offset : {0.0, 0.01, -0.02}) {
        a.push_back(
            constant_sweep(kCounts, [&](unsigned n) { return model_cost(n) * std::exp(offset); }));
        b.push_back(constant_sweep(
            kCounts, [&](unsigned n) { return 1.2 * model_cost(n) * std::exp(offset); }));
    }
    const SweepComparison c = compare_sides(sweep_set_of(a), sweep_set_of(b));
    ASSERT_EQ(c.counts.size(), 3u);
    for (const CountComparison& row : c.counts) {
        EXPECT_NEAR(*row.change_percent, 20, 1e-4);  // runs are whole cycles
        ASSERT_TRUE(row.change_ci_percent);
        EXPECT_TRUE(row.significant);
        EXPECT_TRUE(row.change_ci_percent->contains(20));
    }
    EXPECT_NEAR(*c.geomean_ratio, 1.2, 1e-6);
    EXPECT_TRUE(c.geomean_significant);
    EXPECT_EQ(c.sweeps_a, 3u);
    EXPECT_EQ(c.sweeps_b, 3u);
}

// Two sweeps per side, log estimates {0, d} against {x, x + d}: Welch gives a standard error of
// d / sqrt(2) with 2 degrees of freedom, so the 95 % interval reaches 0 exactly at
// x = t(0.975, 2) * d / sqrt(2) = 4.302653 * 0.01 / 1.414214 = 0.030425. A 90 % level or a
// normal quantile would exclude 0 in both cases below.
TEST(CompareSides, TheNinetyFivePercentIntervalJustContainsOrJustExcludesZero) {
    const double d = 0.01;
    for (const auto& [x, significant] :
         std::vector<std::pair<double, bool>>{{0.0300, false}, {0.0309, true}}) {
        const SweepComparison c = compare_sides(sweep_set_of({sweep_at(0), sweep_at(d)}),
                                                sweep_set_of({sweep_at(x), sweep_at(x + d)}));
        for (const CountComparison& row : c.counts) {
            EXPECT_EQ(row.significant, significant) << x;
            EXPECT_NEAR(row.change_ci_percent->low,
                        (std::exp(x - 4.302653 * d / std::sqrt(2.0)) - 1) * 100, 1e-4);
        }
        EXPECT_EQ(c.geomean_significant, significant) << x;
        const Table table = comparison_table(c, CellStyle::readable, {}, {});
        // Judged unchanged: the mark, then the estimate itself.
        EXPECT_EQ(table.rows[0][3].starts_with("~ "), !significant) << table.rows[0][3];
        EXPECT_TRUE(table.rows[0][3].ends_with(format_percent(*c.counts[0].change_percent, true)))
            << table.rows[0][3];
    }
}

// Two sets of the same two sweeps: every log ratio is 0 and so is its spread (the mean of two
// equal logs is exact), and the interval is exactly [0 %, 0 %]. An interval that ends at 0
// contains it: no row is marked changed.
TEST(CompareSides, IdenticalSetsShowNoChangeEvenWhereTheIntervalEndsAtZero) {
    const Sweep one = constant_sweep(kCounts, [](unsigned n) { return model_cost(n); });
    const SweepComparison c = compare_sides(sweep_set_of({one, one}), sweep_set_of({one, one}));
    for (const CountComparison& row : c.counts) {
        ASSERT_TRUE(row.change_ci_percent);
        EXPECT_EQ(row.change_ci_percent->low, 0);
        EXPECT_EQ(row.change_ci_percent->high, 0);
        EXPECT_FALSE(row.significant) << row.parties;
    }
    EXPECT_FALSE(c.geomean_significant);
    const Table table = comparison_table(c, CellStyle::readable, {}, {});
    for (const auto& cells : table.rows) EXPECT_EQ(cells[3], "~ 0.00%") << cells[0];
    EXPECT_TRUE((Interval{1, 1.2}).contains(1));
    EXPECT_TRUE((Interval{0.8, 1}).contains(1));
    EXPECT_FALSE((Interval{1.0000001, 1.2}).contains(1));
}

// Two sweeps against four, log estimates {0, 0.02} and {0, 0, 0.03, 0.03}: the squared standard
// errors are 0.0002 / 2 = 1e-4 and 0.0003 / 4 = 7.5e-5, and Welch-Satterthwaite gives
// 1.75e-4^2 / (1e-4^2 / 1 + 7.5e-5^2 / 3) = 2.578947 degrees of freedom (unequal sides, so that
// each term must use its own side's count).
TEST(CompareSides, WelchDegreesOfFreedomUseEachSidesOwnSweepCount) {
    const std::vector<double> a{1, std::exp(0.02)};
    const std::vector<double> b{1, 1, std::exp(0.03), std::exp(0.03)};
    const RatioEstimate ratio = ratio_interval(a, b);
    EXPECT_NEAR(ratio.degrees_of_freedom, 2.578947, 1e-6);
    EXPECT_NEAR(ratio.log_standard_error, std::sqrt(1.75e-4), 1e-12);
    EXPECT_NEAR(std::log(ratio.ratio), 0.005, 1e-12);
    const double half = two_sided_critical_value(2.578947) * std::sqrt(1.75e-4);
    EXPECT_NEAR(std::log(ratio.ci->high), 0.005 + half, 1e-6);
    EXPECT_NEAR(std::log(ratio.ci->low), 0.005 - half, 1e-6);
    // The sides swapped: the same interval, inverted.
    const RatioEstimate swapped = ratio_interval(b, a);
    EXPECT_NEAR(swapped.degrees_of_freedom, 2.578947, 1e-6);
    EXPECT_NEAR(swapped.ci->low * ratio.ci->high, 1, 1e-12);
}

// widened() multiplies the standard error, and the interval with it, about the same centre.
TEST(CompareSides, WideningMultipliesTheIntervalAboutItsCentre) {
    const std::vector<double> values{1, std::exp(0.02), std::exp(0.04)};
    const RatioEstimate plain = geometric_mean_interval(values);
    const RatioEstimate wide = widened(plain, kSingleSweepWidening);
    EXPECT_NEAR(wide.ratio, plain.ratio, 1e-15);
    EXPECT_NEAR(wide.log_standard_error, 2 * plain.log_standard_error, 1e-15);
    EXPECT_NEAR(std::log(wide.ci->high / wide.ratio), 2 * std::log(plain.ci->high / plain.ratio),
                1e-12);
    EXPECT_NEAR(std::log(wide.ratio / wide.ci->low), 2 * std::log(plain.ratio / plain.ci->low),
                1e-12);
}

// One sweep each, B's estimates exp(+-0.02) times A's at alternate counts of 3..8: the log ratios
// have mean 0 and sample sd 0.02 * sqrt(6 / 5), so the geomean interval is
// +-2 * t(0.975, 5) * 0.02 * sqrt(6 / 5) / sqrt(6) wide in log terms: widened twice.
TEST(CompareSides, OneSweepEachWidensTheGeomeanIntervalTwice) {
    const std::vector<unsigned> counts{3, 4, 5, 6, 7, 8};
    const Sweep a = constant_sweep(counts, [](unsigned n) { return 1e3 * model_cost(n); });
    const Sweep b = constant_sweep(
        counts, [](unsigned n) { return 1e3 * model_cost(n) * std::exp(n % 2 ? 0.02 : -0.02); });
    const SweepComparison c = compare_sweeps(a, b);
    ASSERT_TRUE(c.geomean_ci && c.count_noise_percent);
    // The counts' scatter is taken around the change B's and A's fitted models give at each
    // count, which absorb a little of it: 2 % x sqrt(6 / 5) about the mean, a little less here.
    EXPECT_NEAR(*c.count_noise_percent, 2 * std::sqrt(6.0 / 5), 0.15);
    const double half = 2 * 2.570582 * *c.count_noise_percent / 100 / std::sqrt(6.0);
    EXPECT_NEAR(std::log(c.geomean_ci->high), half, 1e-6);
    EXPECT_NEAR(std::log(c.geomean_ci->low), -half, 1e-6);
    EXPECT_FALSE(c.geomean_significant);
    // Sweeps per side for +-5 %: the least k with t(2k - 2) * 2 sd / sqrt(k) <= ln 1.05, the
    // count scatter sd widened twice as the geomean's: 0.0536 at k = 4, 0.0452 at k = 5.
    EXPECT_EQ(c.sweeps_needed, 5u);
}

// Different code: B's key generation costs half of A's and its derivation 30 % more, so the
// change grows with N (-2 % at N = 3 to +24 % at N = 20) while no count strays from it. The
// growth is the change, not noise: no scatter to speak of, and no advice to run more sweeps.
TEST(CompareSides, OneSweepEachOfDifferentCodeDoesNotCallTheChangesGrowthNoise) {
    std::vector<unsigned> counts;
    for (unsigned n = 3; n <= 20; ++n) counts.push_back(n);
    const auto cost = [](double a, double b, unsigned n) { return a * n + b * n * (n - 1.0); };
    const Sweep a = constant_sweep(counts, [&](unsigned n) { return cost(80e3, 80e3, n); });
    const Sweep b = constant_sweep(counts, [&](unsigned n) { return cost(40e3, 104e3, n); });
    const SweepComparison c = compare_sweeps(a, b);
    ASSERT_TRUE(c.geomean_ci && c.count_noise_percent);
    EXPECT_LT(*c.count_noise_percent, 0.01);
    EXPECT_NEAR(c.geomean_ci->high / c.geomean_ci->low, 1, 1e-3);
    ASSERT_TRUE(c.sweeps_needed);
    EXPECT_EQ(*c.sweeps_needed, 2u);
}

// B is as fast as A at N = 3 and four times slower at N = 4: the geometric mean of the ratios is
// 2, their arithmetic mean 2.5.
TEST(CompareSides, TheGeomeanIsGeometric) {
    const Sweep a = constant_sweep({3, 4}, [](unsigned) { return 1000.0; });
    const Sweep b = constant_sweep({3, 4}, [](unsigned n) { return n == 3 ? 1000.0 : 4000.0; });
    const SweepComparison c = compare_sides(sweep_set_of({a, a}), sweep_set_of({b, b}));
    EXPECT_NEAR(*c.geomean_ratio, 2.0, 1e-12);
    EXPECT_NEAR(*c.geomean_estimate_b, 2000.0, 1e-9);
}

TEST(CompareSides, SweepsOfOneBuildUnderDifferentNoiseAreNotMarkedChanged) {
    std::vector<Sweep> quiet, noisy;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        quiet.push_back(noisy_sweep(seed, 0.2));
        noisy.push_back(noisy_sweep(100 + seed, 1.0));
    }
    const SweepComparison three = compare_sides(sweep_set_of(quiet), sweep_set_of(noisy));
    int marked = 0;
    for (const CountComparison& row : three.counts) marked += row.significant;
    EXPECT_LE(marked, 2);  // 95 % intervals: about 1 in 18 by chance
    EXPECT_FALSE(three.geomean_significant);

    const SweepComparison one = compare_sweeps(quiet[0], noisy[0]);
    EXPECT_FALSE(one.geomean_significant);
}

TEST(CompareSides, OneSweepPerSideJudgesOnlyTheGeomeanAndFindsAThreefoldChange) {
    const SweepComparison c = compare_sweeps(noisy_sweep(1, 1.0), noisy_sweep(2, 1.0, 3.0));
    for (const CountComparison& row : c.counts) {
        EXPECT_FALSE(row.change_ci_percent.has_value());
        EXPECT_FALSE(row.significant);
    }
    ASSERT_TRUE(c.geomean_ci);
    EXPECT_TRUE(c.geomean_significant);
    EXPECT_GT(c.geomean_ci->low, 2.5);
    EXPECT_TRUE(c.sweeps_needed.has_value());

    const SweepComparison reverse = compare_sweeps(noisy_sweep(2, 1.0, 3.0), noisy_sweep(1, 1.0));
    EXPECT_TRUE(reverse.geomean_significant);
    EXPECT_LT(reverse.geomean_ci->high, 1 / 2.5);
}

TEST(CompareSides, ListsCountsOfOneSideAndNeedsSharedCountsForTheGeomean) {
    const Sweep a = constant_sweep({3}, [](unsigned) { return 10.0; });
    const Sweep b = constant_sweep({4}, [](unsigned) { return 10.0; });
    const SweepComparison c = compare_sweeps(a, b);
    EXPECT_TRUE(c.counts.empty());
    EXPECT_FALSE(c.geomean_ratio.has_value());
    ASSERT_EQ(c.only_in_a.size(), 1u);
    EXPECT_EQ(c.only_in_a[0].parties, 3u);
    ASSERT_EQ(c.only_in_b.size(), 1u);
    EXPECT_EQ(c.only_in_b[0].parties, 4u);
    // One shared count gives a ratio without a scatter, and the reason names it.
    const auto cost = [](unsigned n) { return model_cost(n); };
    const SweepComparison one =
        compare_sweeps(constant_sweep({3, 5}, cost), constant_sweep({5, 8}, cost));
    EXPECT_TRUE(one.geomean_ratio);
    EXPECT_FALSE(one.geomean_ci);
    EXPECT_EQ(one.geomean_no_interval,
              "one count (N = 5) in every sweep of both sides shows no scatter to measure");
}

}  // namespace
}  // namespace kexbench::report
