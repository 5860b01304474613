#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "contention.hpp"
#include "core_clock.hpp"
#include "core_cycle_side.hpp"
#include "core_readings.hpp"
#include "estimator.hpp"
#include "quiet_repetitions.hpp"
#include "reference_level.hpp"

// kexbench-x25519-clock keeps its own copy of these rules (the report is an optional part of the
// build); its figure is comparable with the report's only while they agree.
static_assert(::kClockWindowSeconds == kexbench::report::kClockWindowSeconds);
static_assert(::kQuietLevelPercent == kexbench::report::kQuietLevelPercent);
static_assert(::kContendedExcess == kexbench::report::kContendedExcess);
static_assert(::kLowPercentile == kexbench::report::kEstimatorPercent);
static_assert(::kReferenceLevelPercent == kexbench::report::kReferenceLevelPercent);

namespace kexbench::report {
namespace {

using testing::kChainAdds;
using testing::kCounterHz;
using testing::model_cost;
using testing::readings_sweep;
using testing::ReadingsNoise;

// One count of `runs` runs of `ticks` each, its chain read at `ticks_per_add`.
testing::ReadingsSweep steady_count(double ticks_per_add, std::uint64_t ticks, std::size_t runs) {
    testing::ReadingsSweep out{
        Sweep{"steady", {{3, std::vector<std::uint64_t>(runs, ticks)}}}, {}, {}};
    out.readings.chain_adds = kChainAdds;
    out.readings.counts[3] = std::vector<RunReading>(
        runs, {static_cast<std::uint64_t>(std::llround(kChainAdds * ticks_per_add)), 0});
    return out;
}

TEST(CoreClock, AKnownNumberOfTicksPerAddGivesTheClockAndTheCoreCycles) {
    for (const double ticks_per_add : {0.5, 0.8125, 1.0, 2.0}) {
        const auto count = steady_count(ticks_per_add, 4'000'000, 10);
        const CountClock clock = sweep_clock(count.sweep, count.readings, kCounterHz).at(3);
        ASSERT_EQ(clock.core_cycles.size(), 10u);
        EXPECT_DOUBLE_EQ(clock.core_hz[7], kCounterHz / ticks_per_add) << ticks_per_add;
        EXPECT_EQ(clock.core_cycles[7], std::llround(4'000'000 / ticks_per_add)) << ticks_per_add;
        EXPECT_TRUE(clock.canary_cycles.empty());
    }
}

TEST(CoreClock, ASlowedChainTakesItsNeighboursClockAndALastingChangeIsFollowed) {
    // Runs of 1000 ticks; a window of 2500 ticks reaches two runs either side.
    const std::vector<std::uint64_t> ticks(12, 1000);
    const std::vector<std::uint64_t> chain{100, 100, 180, 100, 100, 150,
                                           150, 150, 150, 150, 190, 150};
    EXPECT_EQ(
        clock_chain_ticks(ticks, chain, 2500),
        (std::vector<std::uint64_t>{100, 100, 100, 100, 100, 100, 100, 150, 150, 150, 150, 150}));
    EXPECT_EQ(clock_chain_ticks(ticks, chain, 0), chain);
    // Start times come from the runs' ticks: after one long run the earlier reading is too far.
    EXPECT_EQ(clock_chain_ticks(std::vector<std::uint64_t>{5000, 10},
                                std::vector<std::uint64_t>{100, 200}, 2500),
              (std::vector<std::uint64_t>{100, 200}));
}

TEST(Contention, MarksTheContendedStretchesOfNoisySweepsAndNotAClockChange) {
    for (const std::uint64_t seed : {1u, 2u, 3u}) {
        ReadingsNoise noise;
        noise.contended_share = 0.3;
        noise.drift = 0.15;  // the clock rises 15 % over the sweep: no contention
        const auto sweep = readings_sweep(seed, noise);
        const auto clocks = sweep_clock(sweep.sweep, sweep.readings, kCounterHz);
        std::vector<std::span<const double>> canaries;
        for (const auto& [parties, clock] : clocks) canaries.push_back(clock.canary_cycles);
        const auto level = quiet_canary_level(canaries);
        ASSERT_TRUE(level);
        EXPECT_NEAR(*level / testing::kCanaryCycles, 1, 0.01);
        std::size_t contended_marked = 0, contended = 0, quiet_marked = 0, quiet = 0;
        for (const auto& [parties, clock] : clocks) {
            const std::vector<bool> marked = contended_runs(clock.canary_cycles, *level);
            for (std::size_t i = 0; i < marked.size(); ++i) {
                // The fixture slows a stretch by 40 %; a quiet canary strays by about 1 %.
                const bool truth = clock.canary_cycles[i] > testing::kCanaryCycles * 1.3;
                (truth ? contended : quiet) += 1;
                (truth ? contended_marked : quiet_marked) += marked[i] ? 1 : 0;
            }
        }
        ASSERT_GT(contended, 500u);
        EXPECT_EQ(contended_marked, contended) << seed;
        EXPECT_LT(static_cast<double>(quiet_marked), 0.005 * static_cast<double>(quiet)) << seed;
    }
}

TEST(CoreCycleSide, SweepsAtDifferentClocksAgreeInCoreCyclesWhereTheirTicksDoNot) {
    ReadingsNoise slow, fast;
    slow.core_hz = 2.56e9;
    fast.core_hz = 3.15e9;
    slow.contended_share = fast.contended_share = 0.3;
    const auto a = readings_sweep(11, slow), b = readings_sweep(12, fast);
    for (const auto& [one, sweep_hz] : {std::pair{&a, 2.56e9}, std::pair{&b, 3.15e9}}) {
        const SweepSet set{"s", {one->sweep}};
        const std::vector<SweepReadings> readings{one->readings};
        const std::vector<std::optional<RunContext>> contexts{one->context};
        ASSERT_FALSE(core_cycles_unavailable(set, readings, contexts));
        const CoreSide side = core_cycle_side(set, readings, contexts);
        ASSERT_EQ(side.counts.size(), 9u);
        EXPECT_TRUE(side.canary);
        for (std::size_t c = 0; c < side.counts.size(); ++c) {
            const CoreCount& count = side.counts[c];
            const unsigned n = count.parties;
            const double ticks = count_estimate(one->sweep.results[c].cycles);
            const double core = count_estimate(side.estimated.sweeps[0].results[c].cycles);
            // In ticks the estimate moves with the clock; in core cycles it is the known cost.
            EXPECT_NEAR(ticks / (model_cost(n) * kCounterHz / sweep_hz), 1, 0.005) << n;
            EXPECT_NEAR(core / model_cost(n), 1, 0.003) << n;
            EXPECT_NEAR(count.core_hz / sweep_hz, 1, 0.001) << n;
            EXPECT_EQ(count.runs, 1000u);
            EXPECT_EQ(count.kept_runs, count.quiet_runs);
            EXPECT_GT(count.quiet_runs, 200u);
            EXPECT_LT(count.quiet_runs, 1000u);
            EXPECT_FALSE(count.few_quiet_runs);
        }
    }
}

TEST(CoreCycleSide, ACountWithTooFewQuietRunsIsMarkedAndKeepsEveryRun) {
    ReadingsNoise noise;
    auto sweep = readings_sweep(5, noise, {3, 4});
    // Count 4 ran contended throughout: its canary and runs 40 % slow.
    for (RunReading& reading : sweep.readings.counts[4])
        reading.canary_ticks = reading.canary_ticks * 14 / 10;
    const SweepSet set{"s", {sweep.sweep}};
    const std::vector<SweepReadings> readings{sweep.readings};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide side = core_cycle_side(set, readings, contexts);
    ASSERT_EQ(side.counts.size(), 2u);
    EXPECT_FALSE(side.counts[0].few_quiet_runs);
    EXPECT_TRUE(side.counts[1].few_quiet_runs);
    EXPECT_LT(side.counts[1].quiet_runs, 20u);
    EXPECT_EQ(side.counts[1].kept_runs, 1000u);
    EXPECT_EQ(side.estimated.sweeps[0].results[1].cycles.size(), 1000u);
}

TEST(CoreCycleSide, WithoutACanaryEveryRunIsQuiet) {
    ReadingsNoise noise;
    noise.canary = false;
    const auto sweep = readings_sweep(6, noise, {3, 4});
    const SweepSet set{"s", {sweep.sweep}};
    const std::vector<SweepReadings> readings{sweep.readings};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide side = core_cycle_side(set, readings, contexts);
    EXPECT_FALSE(side.canary);
    for (const CoreCount& count : side.counts) EXPECT_EQ(count.quiet_runs, 1000u);
}

TEST(ReferenceLevel, IsTheCheapestReferenceAndEachRunCountsAsItsTicksOverItsReferences) {
    const std::vector<double> three{120'000, 111'000, 140'000}, four{115'000, 110'500};
    const std::vector<std::span<const double>> counts{three, four};
    EXPECT_EQ(reference_level(counts), 110'500);
    EXPECT_FALSE(reference_level({}));
    // Within 1 % above the level: 110.5k itself and 111k (+0.45 %), not 115k (+4.1 %).
    EXPECT_EQ(references_near_level(counts, 110'500), 2u);
    // A run twice its reference's cost is twice the level, whatever the clock made of either.
    EXPECT_EQ(runs_at_reference_level(std::vector<std::uint64_t>{240'000, 333'000, 280'000}, three,
                                      110'500),
              (std::vector<std::uint64_t>{221'000, 331'500, 221'000}));
}

// What the reference is for: whole counts slowed by 30 % by something the canary does not see,
// on a clock that drifts. Through the reference every count keeps its cost; the quiet runs'
// p1 cannot, since none of those counts' runs ran quiet.
TEST(CoreCycleSide, ThroughTheReferenceWholeCountsSlowedUnseenByTheCanaryKeepTheirCost) {
    for (const std::uint64_t seed : {21u, 22u, 23u}) {
        ReadingsNoise noise;
        noise.reference = true;
        noise.contended_share = 0.3;
        noise.drift = 0.1;
        noise.hidden_counts = {5, 6, 12, 20};
        const auto sweep = readings_sweep(seed, noise);
        const SweepSet set{"s", {sweep.sweep}};
        const std::vector<SweepReadings> readings{sweep.readings};
        const std::vector<std::optional<RunContext>> contexts{sweep.context};
        const CoreSide side = core_cycle_side(set, readings, contexts);
        ASSERT_TRUE(side.by_reference);
        ASSERT_EQ(side.reference_levels.size(), 1u);
        EXPECT_NEAR(side.reference_levels[0] / testing::kReferenceCycles, 1, 0.002) << seed;
        const auto& scaled = side.by_reference->sweeps.at(0).results;
        ASSERT_EQ(scaled.size(), 9u);
        for (std::size_t c = 0; c < scaled.size(); ++c) {
            const unsigned n = scaled[c].parties;
            EXPECT_EQ(scaled[c].cycles.size(), 1000u);
            EXPECT_NEAR(count_estimate(scaled[c].cycles, kReferenceMedian) / model_cost(n), 1, 0.01)
                << "seed " << seed << ", N = " << n;
            const double quiet_p1 = count_estimate(side.estimated.sweeps[0].results[c].cycles);
            const bool hidden = n == 5 || n == 6 || n == 12 || n == 20;
            EXPECT_EQ(quiet_p1 / model_cost(n) > 1.2, hidden) << "seed " << seed << ", N = " << n;
        }
    }
}

TEST(CoreCycleSide, ASweepWithoutTheReferenceLeavesTheSideToItsQuietRuns) {
    ReadingsNoise with;
    with.reference = true;
    const auto a = readings_sweep(31, with, {3, 4}), b = readings_sweep(32, {}, {3, 4});
    const std::vector<SweepReadings> one{a.readings}, both{a.readings, b.readings};
    const std::vector<std::optional<RunContext>> one_context{a.context},
        contexts{a.context, b.context};
    EXPECT_TRUE(core_cycle_side({"s", {a.sweep}}, one, one_context).by_reference);
    const CoreSide mixed = core_cycle_side({"s", {a.sweep, b.sweep}}, both, contexts);
    EXPECT_FALSE(mixed.by_reference);
    EXPECT_TRUE(mixed.reference_levels.empty());
    EXPECT_EQ(mixed.estimated.sweeps.size(), 2u);
}

TEST(CoreCycleSide, SaysWhyASideCannotBeGivenInCoreCycles) {
    const auto good = readings_sweep(7, {}, {3, 4}, 10);
    RunContext no_adds = good.context, no_hz = good.context;
    no_adds.clock_chain_adds.reset();
    no_hz.tsc_hz = 0;
    SweepReadings missing = good.readings;
    missing.missing.push_back("readings-7/4.readings.txt");
    const std::vector<std::tuple<std::optional<RunContext>, SweepReadings, std::string>> cases{
        {std::nullopt, good.readings, "readings-7: no context.txt"},
        {no_adds, good.readings,
         "readings-7: no core-clock readings: its context.txt has no clock_chain_adds"},
        {no_hz, good.readings, "readings-7: the counter frequency (tsc_hz) is unknown"},
        {good.context, missing, "readings-7/4.readings.txt: missing"},
    };
    for (const auto& [context, readings, reason] : cases) {
        const SweepSet set{"s", {good.sweep}};
        const std::vector<SweepReadings> all{readings};
        const std::vector<std::optional<RunContext>> contexts{context};
        const auto why = core_cycles_unavailable(set, all, contexts);
        ASSERT_TRUE(why) << reason;
        EXPECT_EQ(why->message().rfind(reason, 0), 0u) << why->message();
    }
}

}  // namespace
}  // namespace kexbench::report
