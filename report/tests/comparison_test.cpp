#include "comparison.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "noisy_sweeps.hpp"
#include "report_tables.hpp"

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
        const Table table = comparison_table(c, CellStyle::readable);
        EXPECT_EQ(table.rows[0][3] == "~", !significant) << table.rows[0][3];
    }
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
}

}  // namespace
}  // namespace kexbench::report
