#include "mann_whitney.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace kexbench::report {
namespace {

using Sample = std::vector<std::uint64_t>;

struct Case {
    const char* name;
    Sample a, b;
    double p;
};

TEST(MannWhitney, MatchesHandComputedPValues) {
    const std::vector<Case> cases{
        // U = 0, mean 4.5, variance 9 * 7 / 12: z = -1.9640.
        {"separated", {1, 2, 3}, {4, 5, 6}, 0.049534613435626706},
        // Ranks 1, 3, 3, 6 for A (ties share ranks), U = 3; tie term 48 shrinks the variance.
        {"ties", {1, 2, 2, 3}, {2, 3, 3, 4}, 0.129155013990068},
        {"uneven_sizes", {1, 1, 5}, {2, 2, 2, 9}, 0.2663799233424825},
        {"identical", {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 1.0},
        {"all_equal", {7, 7, 7}, {7, 7}, 1.0},
        {"single_values_equal", {3}, {3}, 1.0},
        {"empty_sample", {}, {1, 2}, 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(mann_whitney_p_value(c.a, c.b), c.p, 1e-12) << c.name;
        EXPECT_NEAR(mann_whitney_p_value(c.b, c.a), c.p, 1e-12) << c.name << " (swapped)";
    }
}

TEST(MannWhitney, FindsAOnePercentShiftInNoisyRuns) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0, 2000);
    Sample a, b, a_again;
    for (int i = 0; i < 1000; ++i) {
        a.push_back(static_cast<std::uint64_t>(1'000'000 + noise(random)));
        b.push_back(static_cast<std::uint64_t>(1'010'000 + noise(random)));
        a_again.push_back(static_cast<std::uint64_t>(1'000'000 + noise(random)));
    }
    EXPECT_LT(mann_whitney_p_value(a, b), 1e-10);
    EXPECT_GT(mann_whitney_p_value(a, a_again), 0.001);
}

}  // namespace
}  // namespace kexbench::report
