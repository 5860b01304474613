#include "analysis/steadiness.hpp"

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

// Ten blocks of 100 runs, each block the values base + 4000 i (i = 0..99) in any order: its
// median is base + 198000, and the ranks 50 -+ sqrt(100) = 40 and 60 lie 80000 apart, a standard
// error of 20000. The last five blocks' base is `shift` higher, so the largest shift is `shift`,
// shift / 20000 standard errors, and relative to the median of block medians
// 500000 + 198000 + shift / 2.
TEST(Steadiness, JudgesTheShiftInStandardErrorsOfABlockMedian) {
    const struct {
        double shift;
        double z;
        bool steady;
    } cases[] = {
        {60000, 3, true},    // 8.2 %, but within the blocks' own noise
        {96000, 4.8, true},  // just under 5 standard errors
        {104000, 5.2, false},
        {140000, 7, false},
    };
    for (const auto& c : cases) {
        std::vector<std::uint64_t> runs;
        for (std::size_t block = 0; block < 10; ++block) {
            const double base = 500000 + (block >= 5 ? c.shift : 0);
            for (std::size_t i = 0; i < 100; ++i)  // a scrambled order: 37 and 100 are coprime
                runs.push_back(static_cast<std::uint64_t>(base + 4000.0 * ((i * 37) % 100)));
        }
        const Steadiness s = assess_steadiness(runs);
        EXPECT_NEAR(s.largest_shift_z, c.z, 1e-9) << c.shift;
        EXPECT_NEAR(s.largest_shift_percent, c.shift / (698000 + c.shift / 2) * 100, 1e-9);
        EXPECT_EQ(s.steady, c.steady) << c.shift;
    }
}

TEST(Steadiness, CallsSeriesTooShortToSplitSteady) {
    std::vector<std::uint64_t> runs(40, 1000);
    runs.resize(79, 2000);  // three blocks of 20 at most
    EXPECT_TRUE(assess_steadiness(runs).steady);
    EXPECT_EQ(assess_steadiness(runs).largest_shift_percent, 0);
}

}  // namespace
}  // namespace kexbench::report
