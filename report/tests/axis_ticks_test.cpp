#include "output/axis_ticks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kexbench::report {
namespace {

struct Case {
    double low, high;
    int intervals;
    double min_step;
    double step, first, last;
};

TEST(AxisTicks, CoverTheDataWithRoundSteps) {
    const std::vector<Case> cases{
        {0, 52.5e6, 6, 0, 10e6, 0, 60e6},  // cycles axis of a 3..20 sweep
        {3, 20, 10, 1, 2, 2, 20},          // party counts
        {3, 5, 10, 1, 1, 3, 5},            // few counts: never a fractional party
        {0, 0.9, 5, 0, 0.2, 0, 1.0},      {0, 1234567, 6, 0, 200000, 0, 1400000},
    };
    for (const Case& c : cases) {
        const AxisTicks ticks = nice_ticks(c.low, c.high, c.intervals, c.min_step);
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        EXPECT_DOUBLE_EQ(ticks.step, c.step);
        EXPECT_DOUBLE_EQ(ticks.low, c.first);
        EXPECT_DOUBLE_EQ(ticks.high, c.last);
        ASSERT_FALSE(ticks.values.empty());
        EXPECT_DOUBLE_EQ(ticks.values.front(), c.first);
        EXPECT_NEAR(ticks.values.back(), c.last, c.step * 1e-9);
        EXPECT_EQ(ticks.values.size(),
                  static_cast<std::size_t>(std::llround((c.last - c.first) / c.step)) + 1);
    }
}

TEST(AxisTicks, WidensAnEmptyRange) {
    for (const double value : {0.0, 5e6}) {
        const AxisTicks ticks = nice_ticks(value, value, 6);
        EXPECT_LT(ticks.low, value);
        EXPECT_GT(ticks.high, value);
        EXPECT_GE(ticks.values.size(), 2u);
    }
}

TEST(AxisTicks, LabelsAreShort) {
    const std::vector<std::pair<double, std::string>> cases{
        {0, "0"},      {500000, "500k"}, {2.5e6, "2.5M"},
        {60e6, "60M"}, {1e9, "1G"},      {300000.00000000006, "300k"},
        {0.2, "0.2"},  {20, "20"},
    };
    for (const auto& [value, label] : cases) EXPECT_EQ(tick_label(value), label);
}

}  // namespace
}  // namespace kexbench::report
