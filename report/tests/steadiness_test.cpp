#include "steadiness.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace kexbench::report {
namespace {

// 1000 runs around 1M cycles: 0.5 % jitter, 10 % of runs disturbed by a heavy (lognormal) tail,
// and the level multiplied by `level` from run `shift_at` on.
std::vector<std::uint64_t> series(std::uint64_t seed, double level, std::size_t shift_at = 500) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> core(1.0, 0.005);
    std::lognormal_distribution<double> tail(std::log(0.05), 1.0);
    std::bernoulli_distribution disturbed(0.10);
    std::vector<std::uint64_t> runs;
    for (std::size_t i = 0; i < 1000; ++i) {
        double value = core(random) * (i >= shift_at ? level : 1);
        if (disturbed(random)) value += tail(random);
        runs.push_back(static_cast<std::uint64_t>(value * 1e6));
    }
    return runs;
}

TEST(Steadiness, FlagsLevelShiftsAndNotHeavyTails) {
    struct Case {
        std::string name;
        double level;
        std::size_t shift_at;
        bool steady;
    };
    for (const Case& c : std::vector<Case>{{"clean", 1.0, 500, true},
                                           {"10 % slower from the middle", 1.10, 500, false},
                                           {"10 % faster from the middle", 0.90, 500, false},
                                           {"10 % slower for the last fifth", 1.10, 800, false},
                                           {"2 % slower from the middle", 1.02, 500, true}})
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            const Steadiness s = assess_steadiness(series(seed, c.level, c.shift_at));
            EXPECT_EQ(s.steady, c.steady)
                << c.name << ", seed " << seed << ": shift " << s.largest_shift_percent << " %, z "
                << s.largest_shift_z;
        }
}

TEST(Steadiness, MeasuresTheShiftBetweenBlockMedians) {
    // Exact levels: five blocks at 1000, five at 1100; the median of block medians is 1050.
    std::vector<std::uint64_t> runs(500, 1000);
    runs.resize(1000, 1100);
    const Steadiness s = assess_steadiness(runs);
    EXPECT_FALSE(s.steady);
    EXPECT_NEAR(s.largest_shift_percent, 100.0 / 1050 * 100, 1e-9);
}

TEST(Steadiness, CallsSeriesTooShortToSplitSteady) {
    std::vector<std::uint64_t> runs(40, 1000);
    runs.resize(79, 2000);  // three blocks of 20 at most
    EXPECT_TRUE(assess_steadiness(runs).steady);
    EXPECT_EQ(assess_steadiness(runs).largest_shift_percent, 0);
}

}  // namespace
}  // namespace kexbench::report
