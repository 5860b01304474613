#include "comparison.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "report_tables.hpp"

namespace kexbench::report {
namespace {

std::vector<std::uint64_t> runs_around(std::uint64_t centre) {
    std::vector<std::uint64_t> values;
    for (std::uint64_t i = 0; i < 50; ++i) values.push_back(centre - 25 + i);
    return values;
}

// A has 3, 4, 5; B has 4, 5, 6. At 4 both measured the same runs, at 5 B is 10 % slower.
class ComparisonFixture : public ::testing::Test {
  protected:
    Sweep a{"a", {{3, runs_around(1000)}, {4, runs_around(2000)}, {5, runs_around(3000)}}};
    Sweep b{"b", {{4, runs_around(2000)}, {5, runs_around(3300)}, {6, runs_around(4000)}}};
};

TEST_F(ComparisonFixture, ComparesCommonCountsAndListsTheOthers) {
    const SweepComparison c = compare_sweeps(a, b);
    ASSERT_EQ(c.counts.size(), 2u);

    EXPECT_EQ(c.counts[0].parties, 4u);
    EXPECT_DOUBLE_EQ(c.counts[0].p_value, 1.0);
    EXPECT_FALSE(c.counts[0].significant);
    EXPECT_DOUBLE_EQ(*c.counts[0].change_percent, 0.0);

    EXPECT_EQ(c.counts[1].parties, 5u);
    EXPECT_DOUBLE_EQ(c.counts[1].median_a, 2999.5);
    EXPECT_DOUBLE_EQ(c.counts[1].median_b, 3299.5);
    EXPECT_NEAR(*c.counts[1].change_percent, 300.0 / 2999.5 * 100, 1e-9);
    EXPECT_LT(c.counts[1].p_value, 1e-6);
    EXPECT_TRUE(c.counts[1].significant);

    ASSERT_EQ(c.only_in_a.size(), 1u);
    EXPECT_EQ(c.only_in_a[0].parties, 3u);
    ASSERT_EQ(c.only_in_b.size(), 1u);
    EXPECT_EQ(c.only_in_b[0].parties, 6u);
    EXPECT_NEAR(*c.geomean_ratio, std::sqrt(1.0 * 3299.5 / 2999.5), 1e-12);
}

TEST_F(ComparisonFixture, AFasterBShowsANegativeChange) {
    const SweepComparison c = compare_sweeps(b, a);
    EXPECT_LT(*c.counts[1].change_percent, -9);
    EXPECT_TRUE(c.counts[1].significant);
    EXPECT_LT(*c.geomean_ratio, 1);
}

TEST_F(ComparisonFixture, PrintsATildeForAChangeThatIsNotSignificant) {
    const Table table = comparison_table(compare_sweeps(a, b), CellStyle::readable);
    ASSERT_EQ(table.rows.size(), 3u);  // 4, 5 and the geometric mean
    EXPECT_EQ(table.rows[0][3], "~");
    EXPECT_EQ(table.rows[1][3], "+10.00%");
    EXPECT_EQ(table.rows[2][0], "geomean");
    EXPECT_EQ(table.rows[2][3], "+4.88%");
}

TEST(Comparison, LeavesTheGeometricMeanUndefinedWithoutCommonCounts) {
    const Sweep a{"a", {{3, {10, 11}}}};
    const Sweep b{"b", {{4, {10, 11}}}};
    const SweepComparison c = compare_sweeps(a, b);
    EXPECT_TRUE(c.counts.empty());
    EXPECT_FALSE(c.geomean_ratio.has_value());
    EXPECT_EQ(c.only_in_a.size(), 1u);
    EXPECT_EQ(c.only_in_b.size(), 1u);
}

}  // namespace
}  // namespace kexbench::report
