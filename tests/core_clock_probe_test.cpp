// The core-clock readings: the timing on a virtual counter that moves a known number of ticks per
// unit of work, the conversions, and the real chain and canary doing exactly the work they claim.
#include "core_clock_probe.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "virtual_cycle_counter.hpp"

using namespace kexbench::bench;

namespace {

// Work that moves the virtual counter by a known number of ticks per unit: numerator/denominator.
std::uint64_t ticks_per_unit_numerator = 1;
std::uint64_t ticks_per_unit_denominator = 1;

std::uint64_t work_of_known_cost(std::uint64_t units) {
    VirtualCycleCounter::advance(units * ticks_per_unit_numerator / ticks_per_unit_denominator);
    return units;
}

TEST(CoreClockProbe, AKnownNumberOfTicksPerAddGivesTheClock) {
    const struct {
        double tsc_hz;
        std::uint64_t numerator, denominator;  // counter ticks per add
        double expected_core_hz;
    } cases[] = {
        {2596000000.0, 1, 1, 2596000000.0},    // the core at the counter's rate
        {2596000000.0, 3, 4, 3461333333.333},  // faster than the counter
        {2000000000.0, 5, 4, 1600000000.0},    // slower
        {2000000000.0, 3, 1, 666666666.667},
    };
    const VirtualCycleCounter counter(1ull << 40);
    if (!counter.active()) GTEST_SKIP() << counter.unavailable_reason();
    for (const auto& c : cases) {
        ticks_per_unit_numerator = c.numerator;
        ticks_per_unit_denominator = c.denominator;
        const std::uint64_t reads_before = VirtualCycleCounter::reads();
        const std::uint64_t ticks = ticks_of(work_of_known_cost, kClockChainAdds);
        EXPECT_EQ(ticks, kClockChainAdds * c.numerator / c.denominator);
        EXPECT_EQ(VirtualCycleCounter::reads() - reads_before, 2u) << "one reading each side";
        EXPECT_NEAR(core_hz(kClockChainAdds, c.tsc_hz, ticks), c.expected_core_hz, 1e-3);
    }
    EXPECT_EQ(core_hz(kClockChainAdds, 2e9, 0), 0.0) << "no reading, no clock";
}

// A run of 100000 counter ticks with the chain at 2 ticks per add (the core at half the counter's
// rate) took 50000 core cycles.
TEST(CoreClockProbe, CounterTicksBecomeCoreCyclesAtTheReadClock) {
    EXPECT_DOUBLE_EQ(core_cycles(100000.0, 65536, 131072), 50000.0);
    EXPECT_DOUBLE_EQ(core_cycles(100000.0, 65536, 52429), 100000.0 * 65536 / 52429);
    EXPECT_EQ(core_cycles(100000.0, 65536, 0), 0.0);
}

// With the counter frozen, both readings are the work alone: two counter reads for the chain, two
// more for the canary, none when the canary is unavailable.
TEST(CoreClockProbe, ReadingsTimeTheChainAndTheCanaryEachBetweenTwoCounterReads) {
    const VirtualCycleCounter counter(1ull << 40);
    if (!counter.active()) GTEST_SKIP() << counter.unavailable_reason();
    std::uint64_t reads_before = VirtualCycleCounter::reads();
    kexbench::formats::RunReading readings = take_core_clock_readings(true);
    EXPECT_EQ(VirtualCycleCounter::reads() - reads_before, 4u);
    EXPECT_EQ(readings.chain_ticks, 0u);
    EXPECT_EQ(readings.canary_ticks, 0u);

    reads_before = VirtualCycleCounter::reads();
    readings = take_core_clock_readings(false);
    EXPECT_EQ(VirtualCycleCounter::reads() - reads_before, 2u);
    EXPECT_EQ(readings.canary_ticks, 0u);
}

TEST(CoreClockProbe, TheChainDoesExactlyItsAdds) {
    for (const std::uint64_t adds : {kAddsPerPass, 2 * kAddsPerPass, kClockChainAdds}) {
        EXPECT_EQ(run_add_chain(adds), adds);
    }
    EXPECT_EQ(run_add_chain(0), 0u);
}

// Each of the 12 chains applies x = low32(x) * low32(seed) per multiply, in both 64-bit lanes.
std::uint64_t canary_model(std::uint64_t ops) {
    const std::uint64_t seed[2] = {0x9e3779b97f4a7c15ull, 0x632be59bd9b4e019ull};
    std::uint64_t digest = 0;
    for (const std::uint64_t lane_seed : seed) {
        std::uint64_t x = lane_seed;
        for (std::uint64_t i = 0; i < ops / 12; ++i)
            x = (x & 0xffffffffu) * (lane_seed & 0xffffffffu);
        digest += 12 * x;
    }
    return digest;
}

TEST(CoreClockProbe, TheCanaryDoesExactlyItsMultiplies) {
    const CanarySupport canary = detect_canary();
    // The whole build targets AVX, so a machine that runs these tests has it.
    ASSERT_TRUE(canary.available) << canary.description;
    EXPECT_EQ(canary.description, "vpmuludq xmm (AVX) throughput, 12 independent chains");
    for (const std::uint64_t ops : {kCanaryOpsPerPass, 5 * kCanaryOpsPerPass, kCanaryOps}) {
        EXPECT_EQ(run_canary(ops), canary_model(ops)) << ops;
    }
    EXPECT_NE(canary_model(kCanaryOps), canary_model(kCanaryOps - kCanaryOpsPerPass));
}

}  // namespace
