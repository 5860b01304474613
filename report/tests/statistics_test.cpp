/*
 * Checks the summary figures of a sample against numbers worked out by hand. A table of small
 * samples drives one parameterised test, which passes a row's values to summarise() and compares
 * the result field by field. The plain tests after it cover what the table leaves out: values at
 * the top of the 64-bit range, percentiles over several groups, medians of doubles and an empty
 * sample. The tests share no state.
 */
#include "analysis/statistics.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kexbench::report {
namespace {

// One sample and its figures. An empty optional demands that the figure be undefined: a single run
// has no spread, and {0, 0} has a stddev of 0 but no cov_percent, because its mean is 0.
struct Expected {
    // Ends up in the test's name, so it must be unique in the table and made of letters, digits
    // and underscores.
    const char* name;
    std::vector<std::uint64_t> values;
    double median, mean;
    std::optional<double> stddev, cov_percent;
    double p5, p95, q1, q3;
    std::size_t far_outliers;
};

// googletest finds this by argument-dependent lookup and prints the row's name on a failure
// instead of its raw bytes.
void PrintTo(const Expected& e, std::ostream* out) { *out << e.name; }

class SummariseFixture : public ::testing::TestWithParam<Expected> {};

void expect_near_optional(const std::optional<double>& actual,
                          const std::optional<double>& expected, const char* what) {
    // A mismatch here leaves the helper but not the calling test, which goes on to the next
    // figure. Past this line both sides agree, so testing `expected` alone is enough to
    // dereference both.
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

TEST_P(SummariseFixture, MatchesHandComputedFigures) {
    const Expected& e = GetParam();
    const Summary s = summarise(e.values);
    EXPECT_EQ(s.runs, e.values.size());
    EXPECT_DOUBLE_EQ(s.median, e.median);
    EXPECT_DOUBLE_EQ(s.mean, e.mean);
    expect_near_optional(s.stddev, e.stddev, "stddev");
    expect_near_optional(s.cov_percent, e.cov_percent, "cov_percent");
    EXPECT_NEAR(s.p5, e.p5, 1e-12);
    EXPECT_NEAR(s.p95, e.p95, 1e-12);
    EXPECT_NEAR(s.q1, e.q1, 1e-12);
    EXPECT_NEAR(s.q3, e.q3, 1e-12);
    // The fence is Q3 + 3 (Q3 - Q1): quartiles 10 and 11.75 give 11.75 + 3 x 1.75 = 17, which
    // leaves 100 and 1000 outside.
    EXPECT_EQ(s.far_outliers, e.far_outliers);
}

// Percentiles interpolate between closest ranks: rank (n - 1) p, as numpy's default does.
INSTANTIATE_TEST_SUITE_P(
    Statistics, SummariseFixture,
    ::testing::Values(Expected{"single_value", {42}, 42, 42, {}, {}, 42, 42, 42, 42, 0},
                      Expected{"odd_count", {5, 1, 3}, 3, 3, 2, 200.0 / 3, 1.2, 4.8, 2, 4, 0},
                      Expected{"even_count",
                               {4, 1, 3, 2},
                               2.5,
                               2.5,
                               1.2909944487358056,
                               51.63977794943222,
                               1.15,
                               3.85,
                               1.75,
                               3.25,
                               0},
                      Expected{"all_tied", {7, 7, 7, 7}, 7, 7, 0, 0, 7, 7, 7, 7, 0},
                      Expected{"zeros", {0, 0}, 0, 0, 0, {}, 0, 0, 0, 0, 0},
                      // Q1 = 1, Q3 = 2: the fence is 5, and a value on the fence is not beyond it.
                      Expected{"value_on_the_fence",
                               {1, 1, 2, 2, 5},
                               2,
                               2.2,
                               1.6431676725154984,
                               74.68943965979537,
                               1,
                               4.4,
                               1,
                               2,
                               0},
                      Expected{"beyond_the_fence",
                               {1, 1, 2, 2, 6},
                               2,
                               2.4,
                               2.0736441353327719,
                               86.40183897219883,
                               1,
                               5.2,
                               1,
                               2,
                               1},
                      // Q1 = 10, Q3 = 11.75, fence 17: the interrupted runs are far out.
                      Expected{"interrupted_runs",
                               {10, 11, 10, 12, 10, 1000, 11, 10, 100, 11},
                               11,
                               118.5,
                               310.99919614044023,
                               262.44657902146855,
                               10,
                               595,
                               10,
                               11.75,
                               2}),
    [](const ::testing::TestParamInfo<Expected>& info) { return info.param.name; });

TEST(Statistics, KeepsPrecisionAtTheTopOfTheRange) {
    // Summing in 64-bit integers would overflow; in double the spread would vanish.
    constexpr std::uint64_t top = std::numeric_limits<std::uint64_t>::max();
    // Both values round to the same double, 2^64, so deviations taken after conversion would be 0.
    // The exact ones are +0.5 and -0.5: their squares add up to 0.5, divided by n - 1 = 1, and the
    // root is 0.7071.
    const Summary s = summarise(std::vector<std::uint64_t>{top, top - 1});
    EXPECT_EQ(s.min, top - 1);
    EXPECT_EQ(s.max, top);
    EXPECT_DOUBLE_EQ(s.mean, 18446744073709551615.0);
    ASSERT_TRUE(s.stddev.has_value());
    EXPECT_NEAR(*s.stddev, 0.7071067811865476, 1e-9);
}

// Unsorted input, so that a median taken without sorting shows; an even count averages the middle.
// Linear between closest ranks over the pooled groups: rank (n - 1) p / 100.
TEST(Statistics, PercentileOverPooledGroups) {
    std::vector<double> low, high;
    // The groups hold 0..50 rising and 100..51 falling, 101 values together, so rank 100 p / 100
    // is p itself and the percentile equals its own number. That holds only if the groups are
    // pooled and sorted.
    for (int v = 0; v <= 50; ++v) low.push_back(v);
    for (int v = 100; v > 50; --v) high.push_back(v);
    const std::vector<std::span<const double>> groups{low, high};
    EXPECT_DOUBLE_EQ(*percentile_over(groups, 10), 10);
    EXPECT_DOUBLE_EQ(*percentile_over(groups, 99), 99);
    const std::vector<double> four{4, 1, 3, 2};
    const std::vector<std::span<const double>> one{four};
    EXPECT_DOUBLE_EQ(*percentile_over(one, 50), 2.5);
    EXPECT_DOUBLE_EQ(*percentile_over(one, 10), 1.3);
    // No values give an empty result here, whereas summarise() throws.
    EXPECT_FALSE(percentile_over({}, 10));
}

TEST(Statistics, MedianOfFigures) {
    EXPECT_EQ(median({7.0}), 7.0);
    // Sorted, the middle is 4; the middle of the input as it stands is 1.
    EXPECT_EQ(median({9.0, 1.0, 4.0}), 4.0);
    EXPECT_EQ(median({8.0, 2.0, 6.0, 1.0}), 4.0);
    EXPECT_EQ(median({0.5, -3.0}), -1.25);
}

TEST(Statistics, RefusesAnEmptySample) {
    EXPECT_THROW(summarise(std::vector<std::uint64_t>{}), std::invalid_argument);
}

}  // namespace
}  // namespace kexbench::report
