#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "analysis/contention.hpp"
#include "analysis/core_clock.hpp"
#include "analysis/core_cycle_side.hpp"
#include "analysis/estimator.hpp"
#include "analysis/reference_level.hpp"
#include "analysis/sweep_report.hpp"
#include "core_readings.hpp"
#include "output/core_columns.hpp"
#include "output/sweep_tables.hpp"

namespace kexbench::report {
namespace {

using testing::kChainAdds;
using testing::kCounterHz;
using testing::model_cost;
using testing::readings_sweep;
using testing::ReadingsNoise;
using testing::ReadingsSweep;

// One count of `runs` runs of `ticks` each, its chain read at `ticks_per_add`.
testing::ReadingsSweep steady_count(double ticks_per_add, std::uint64_t ticks, std::size_t runs) {
    // One count, N = 3; the other two members start empty, and the lines below fill in just what
    // the clock needs.
    testing::ReadingsSweep out{
        Sweep{"steady", {{3, std::vector<std::uint64_t>(runs, ticks)}}}, {}, {}};
    out.context.clock_chain_adds = kChainAdds;
    // The chain's ticks are its adds times the ticks per add, rounded to a whole tick. The second
    // reading stays 0, and the test below expects no canary cycles from such a sweep.
    out.readings[3] = std::vector<RunReading>(
        runs, {static_cast<std::uint64_t>(std::llround(kChainAdds * ticks_per_add)), 0});
    return out;
}

// The side of these sweeps, as the report builds it.
CoreSide side_of(const std::vector<ReadingsSweep>& sweeps) {
    SweepSet set{"s", {}};
    std::vector<RecordedSweep> readings;
    std::vector<std::optional<RunContext>> contexts;
    for (const ReadingsSweep& sweep : sweeps) {
        set.sweeps.push_back(sweep.sweep);
        readings.push_back(sweep.recorded());
        contexts.push_back(sweep.context);
    }
    return core_cycle_side(set, readings, contexts);
}

// The first `count` runs of N = `parties` shared their CPU: no CPU time at all.
void preempt_runs(ReadingsSweep& sweep, unsigned parties, std::size_t count) {
    std::vector<RunReading>& readings = sweep.readings.at(parties);
    for (std::size_t i = 0; i < count; ++i) readings.at(i).cpu_microseconds = 0;
}

TEST(CoreClock, AKnownNumberOfTicksPerAddGivesTheClockAndTheCoreCycles) {
    // One add takes one core cycle, so the ticks per add are the counter's rate over the core's.
    // At 0.8125 the core runs faster than the counter, and 4,000,000 ticks become 4,923,077 core
    // cycles; at 2.0 it runs at half the counter's rate and they become 2,000,000.
    for (const double ticks_per_add : {0.5, 0.8125, 1.0, 2.0}) {
        const auto count = steady_count(ticks_per_add, 4'000'000, 10);
        const CountClock clock = sweep_clock(count.recorded(), kCounterHz).at(3);
        // Asserted rather than expected, because the lines below read element 7.
        ASSERT_EQ(clock.core_cycles.size(), 10u);
        EXPECT_DOUBLE_EQ(clock.core_hz[7], kCounterHz / ticks_per_add) << ticks_per_add;
        EXPECT_EQ(clock.core_cycles[7], std::llround(4'000'000 / ticks_per_add)) << ticks_per_add;
        EXPECT_TRUE(clock.canary_cycles.empty());
    }
}

TEST(CoreClock, ASlowedChainTakesItsNeighboursClockAndALastingChangeIsFollowed) {
    // Runs of 1000 ticks; a window of 2500 ticks reaches two runs either side.
    const std::vector<std::uint64_t> ticks(12, 1000);
    // Two lone slow readings (180 and 190) and one lasting change from 100 to 150 at run 5. The
    // expected result is the lowest reading within the window: run 2 sees 100, 100, 180, 100, 100
    // and takes 100, while runs 5 and 6 still reach back to a 100 at run 3 or 4. Run 7 reaches
    // back to run 5 at most, so from there on the new 150 holds.
    const std::vector<std::uint64_t> chain{100, 100, 180, 100, 100, 150,
                                           150, 150, 150, 150, 190, 150};
    EXPECT_EQ(
        clock_chain_ticks(ticks, chain, 2500),
        (std::vector<std::uint64_t>{100, 100, 100, 100, 100, 100, 100, 150, 150, 150, 150, 150}));
    // With no window a run has just its own reading, so even the slowed 180 and 190 come back
    // unchanged.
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
        const auto clocks = sweep_clock(sweep.recorded(), kCounterHz);
        // The spans point into the vectors held by clocks, so clocks must stay alive and unchanged
        // while they are in use. The quiet level is taken over the counts together, so that a
        // count contended for much of its time is still judged against the others' quiet runs.
        std::vector<std::span<const double>> canaries;
        for (const auto& [parties, clock] : clocks) canaries.push_back(clock.canary_cycles);
        const auto level = quiet_canary_level(canaries);
        ASSERT_TRUE(level);
        // The canary is compared in core cycles, not ticks, which is why the 15 % drift of the
        // clock must not move the level by more than 1 %.
        EXPECT_NEAR(*level / testing::kCanaryCycles, 1, 0.01);
        // Marks are tallied separately over the truly contended and the truly quiet runs, so that
        // missed stretches and false alarms are bounded on their own.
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
        // Keeps the next check from passing on nothing: with no contended runs, 0 marked would
        // equal 0 contended.
        ASSERT_GT(contended, 500u);
        // No contended run may be missed, whereas up to 0.5 % of the quiet ones may be marked by
        // chance: a few runs lost cost little, but a slow run kept would raise the estimate.
        EXPECT_EQ(contended_marked, contended) << seed;
        EXPECT_LT(static_cast<double>(quiet_marked), 0.005 * static_cast<double>(quiet)) << seed;
    }
}

// Both sweeps do the same work, at clocks 3.15 / 2.56 apart, so their tick estimates differ by
// about 23 %. Each is checked against the tick cost its own clock predicts, and both against one
// and the same cost in core cycles.
TEST(CoreCycleSide, SweepsAtDifferentClocksAgreeInCoreCyclesWhereTheirTicksDoNot) {
    ReadingsNoise slow, fast;
    slow.core_hz = 2.56e9;
    fast.core_hz = 3.15e9;
    slow.contended_share = fast.contended_share = 0.3;
    const auto a = readings_sweep(11, slow), b = readings_sweep(12, fast);
    for (const auto& [one, sweep_hz] : {std::pair{&a, 2.56e9}, std::pair{&b, 3.15e9}}) {
        const SweepSet set{"s", {one->sweep}};
        const std::vector<RecordedSweep> readings{one->recorded()};
        const std::vector<std::optional<RunContext>> contexts{one->context};
        // The result holds the reason core cycles cannot be given; empty means that nothing stands
        // in the way.
        ASSERT_FALSE(core_cycles_unavailable(set, readings, contexts));
        const CoreSide side = core_cycle_side(set, readings, contexts);
        ASSERT_EQ(side.counts.size(), 9u);
        EXPECT_TRUE(side.canary);
        for (std::size_t c = 0; c < side.counts.size(); ++c) {
            const CoreCount& count = side.counts[c];
            const unsigned n = count.parties;
            // The side's counts, its estimated sweep and the input sweep list the counts in the
            // same order, so c serves as the index into each of them.
            const double ticks = count_estimate(one->sweep.results[c].cycles);
            const double core = count_estimate(side.estimated.sweeps[0].results[c].cycles);
            // In ticks the estimate moves with the clock; in core cycles it is the known cost.
            EXPECT_NEAR(ticks / (model_cost(n) * kCounterHz / sweep_hz), 1, 0.005) << n;
            EXPECT_NEAR(core / model_cost(n), 1, 0.003) << n;
            EXPECT_NEAR(count.core_hz / sweep_hz, 1, 0.001) << n;
            EXPECT_EQ(count.runs, 1000u);
            // Without the reference the estimate rests on the quiet runs, so those are the runs
            // kept. The bounds below are loose on purpose: with a share of 0.3 contended, some of
            // the 1000 runs must go but far from all.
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
    for (RunReading& reading : sweep.readings[4])
        reading.canary_ticks = reading.canary_ticks * 14 / 10;
    // The set and the readings are built after the canaries are changed, so that they carry the
    // change. Count 3 keeps its own canaries and with them the sweep's quiet level, against which
    // those of count 4 now stand about 40 % too high.
    const SweepSet set{"s", {sweep.sweep}};
    const std::vector<RecordedSweep> readings{sweep.recorded()};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide side = core_cycle_side(set, readings, contexts);
    ASSERT_EQ(side.counts.size(), 2u);
    EXPECT_FALSE(side.counts[0].few_quiet_runs);
    EXPECT_TRUE(side.counts[1].few_quiet_runs);
    // quiet_runs still tells how few were quiet, while kept_runs and the estimated sweep hold all
    // 1000: with so few quiet runs the estimate falls back to the whole count, and the mark tells
    // the reader so.
    EXPECT_LT(side.counts[1].quiet_runs, 20u);
    EXPECT_EQ(side.counts[1].kept_runs, 1000u);
    EXPECT_EQ(side.estimated.sweeps[0].results[1].cycles.size(), 1000u);
}

// A count keeps to its quiet runs while it has kMinQuietRuns of them, or while every run is
// quiet when it has fewer: the canaries here are exact, each quiet or twice as long.
TEST(CoreCycleSide, FewQuietRunsStartBelowTwoHundredOrBelowEveryRun) {
    const struct {
        std::size_t runs, contended;
        bool few;
    } cases[] = {{1000, 800, false}, {1000, 801, true}, {150, 0, false}, {150, 1, true}};
    for (const auto& c : cases) {
        ReadingsNoise noise;
        auto sweep = readings_sweep(5, noise, {3, 4}, c.runs);
        const std::uint64_t quiet = sweep.readings[3].front().canary_ticks;
        for (auto& [parties, readings] : sweep.readings)
            for (std::size_t i = 0; i < readings.size(); ++i)
                readings[i].canary_ticks = parties == 4 && i < c.contended ? 2 * quiet : quiet;
        const CoreSide side = side_of({sweep});
        ASSERT_EQ(side.counts.size(), 2u);
        EXPECT_EQ(side.counts[1].quiet_runs, c.runs - c.contended) << c.runs << ' ' << c.contended;
        EXPECT_EQ(side.counts[1].few_quiet_runs, c.few) << c.runs << ' ' << c.contended;
        EXPECT_EQ(side.counts[1].kept_runs, c.few ? c.runs : c.runs - c.contended);
    }
}

TEST(CoreCycleSide, WithoutACanaryEveryRunIsQuiet) {
    ReadingsNoise noise;
    noise.canary = false;
    const auto sweep = readings_sweep(6, noise, {3, 4});
    const SweepSet set{"s", {sweep.sweep}};
    const std::vector<RecordedSweep> readings{sweep.recorded()};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide side = core_cycle_side(set, readings, contexts);
    // With no canary nothing can show contention, so no run is left out, and this flag lets a
    // caller tell that from a sweep found quiet.
    EXPECT_FALSE(side.canary);
    for (const CoreCount& count : side.counts) EXPECT_EQ(count.quiet_runs, 1000u);
}

// 18 counts of 1000 references: count k's run evenly from L_k up by 0.01 % a reading, so that
// its 10th percentile is L_k x 1.00999; the L_k are 100k scattered by known amounts.
struct PlantedReferences {
    std::vector<std::vector<double>> values = std::vector<std::vector<double>>(18);
    PlantedReferences() {
        const double offsets[18] = {-0.004, -0.002, 0,      0.002, 0.004, -0.004, -0.002, 0, 0.002,
                                    0.004,  -0.004, -0.002, 0,     0.002, 0.004,  0,      0, 0};
        for (std::size_t k = 0; k < 18; ++k)
            for (int i = 0; i < 1000; ++i)
                values[k].push_back(100'000 * (1 + offsets[k]) * (1 + 0.0001 * i));
    }
    std::vector<CountReferences> counts() const {
        std::vector<CountReferences> out;
        for (std::size_t k = 0; k < values.size(); ++k)
            out.push_back({static_cast<unsigned>(k + 3), values[k]});
        return out;
    }
};

constexpr double kUnplantedLevel = 100'000 * 1.00999;

TEST(ReferenceLevel, IsTheMedianOfTheCountsTenthPercentilesWithAnIntervalFromTheirScatter) {
    const PlantedReferences references;
    const auto level = reference_level(references.counts());
    ASSERT_TRUE(level);
    ASSERT_EQ(level->counts.size(), 18u);
    EXPECT_EQ(level->counts.front().parties, 3u);
    EXPECT_NEAR(level->level, kUnplantedLevel, 1e-6);
    // The counts' log deviations from the median (0) are |offset| in 0, 0.002, 0.004, with
    // median 0.002: sd = 0.002 / 0.6745, and the median's standard error 1.2533 sd / sqrt(18).
    EXPECT_NEAR(level->log_standard_error,
                1.2533141373155003 * 0.002 / 0.6744897501960817 / std::sqrt(18.0), 2e-6);
    ASSERT_TRUE(level->ci);
    EXPECT_LT(level->ci->low, level->level);
    EXPECT_GT(level->ci->high, level->level);
    EXPECT_TRUE(level->stray.empty());
    EXPECT_FALSE(reference_level({}));
}

// What a sweep's disturbances do to the level, planted into the known sweep above: none may
// move it by more than 0.5 %, and counts that sat elsewhere are named.
TEST(ReferenceLevel, NoStretchOfAThirdOfTheCountsNorAFewFastReferencesMoveIt) {
    struct Case {
        const char* what;
        std::function<void(std::size_t count, std::size_t run, double& value)> plant;
        std::vector<unsigned> stray;
    };
    const std::vector<Case> cases = {
        {"clock slowed x1.13 over N = 3..5",
         [](std::size_t k, std::size_t, double& v) { v /= k < 3 ? 1.13 : 1; },
         {3, 4, 5}},
        {"clock slowed x1.2 over a third of the counts, N = 12..17",
         [](std::size_t k, std::size_t, double& v) { v /= k >= 9 && k < 15 ? 1.2 : 1; },
         {12, 13, 14, 15, 16, 17}},
        {"clock slowed x1.02 over a third of the counts (too little to name)",
         [](std::size_t k, std::size_t, double& v) { v /= k < 6 ? 1.02 : 1; },
         {}},
        {"every 50th reference at x0.8",
         [](std::size_t, std::size_t i, double& v) { v *= i % 50 == 0 ? 0.8 : 1; },
         {}},
        {"every 25th reference at x0.9",
         [](std::size_t, std::size_t i, double& v) { v *= i % 25 == 0 ? 0.9 : 1; },
         {}},
        {"one reference at a hundredth",
         [](std::size_t k, std::size_t i, double& v) { v *= k == 4 && i == 3 ? 0.01 : 1; },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlantedReferences references;
        for (std::size_t k = 0; k < references.values.size(); ++k)
            for (std::size_t i = 0; i < references.values[k].size(); ++i)
                c.plant(k, i, references.values[k][i]);
        const auto level = reference_level(references.counts());
        ASSERT_TRUE(level);
        EXPECT_NEAR(level->level / kUnplantedLevel, 1, 0.005);
        std::vector<unsigned> stray;
        for (const CountLevel& count : level->stray) stray.push_back(count.parties);
        EXPECT_EQ(stray, c.stray);
    }
}

TEST(ReferenceLevel, AnIntervalIsNeverNarrowerThanTheCountsPercentilesResolve) {
    // Every count alike: no scatter between them, yet each count's 10th percentile is placed
    // only to within the readings around it.
    std::vector<std::vector<double>> values(18);
    for (auto& count : values)
        for (int i = 0; i < 1000; ++i) count.push_back(100'000 * (1 + 0.0001 * i));
    std::vector<CountReferences> counts;
    for (std::size_t k = 0; k < values.size(); ++k)
        counts.push_back({static_cast<unsigned>(k + 3), values[k]});
    const auto level = reference_level(counts);
    ASSERT_TRUE(level && level->ci);
    // Ranks 100 +- 1.96 sqrt(90) of 1000 readings 0.01 % apart, over 2 x 1.96.
    const double reach = 1.959964 * std::sqrt(90.0);
    const double resolution =
        std::log((1 + 0.0001 * (100 + reach)) / (1 + 0.0001 * (100 - reach))) / (2 * 1.959964);
    EXPECT_NEAR(level->log_standard_error, 1.2533141 * resolution / std::sqrt(18.0), 1e-7);
    EXPECT_GT(level->ci->high / level->ci->low - 1, 0.0001);
    // Two counts give a level but no interval.
    counts.resize(2);
    const auto two = reference_level(counts);
    ASSERT_TRUE(two);
    EXPECT_FALSE(two->ci);
    EXPECT_EQ(two->log_standard_error, 0);
}

TEST(ReferenceLevel, EachRunCountsAsItsTicksOverItsReferences) {
    const std::vector<double> three{120'000, 111'000, 140'000}, four{115'000, 110'500};
    const std::vector<CountReferences> counts{{3, three}, {4, four}};
    // Within 1 % above the level: 110.5k itself and 111k (+0.45 %), not 115k (+4.1 %).
    EXPECT_EQ(references_near_level(counts, 110'500), 2u);
    // A run twice its reference's cost is twice the level, whatever the clock made of either.
    EXPECT_EQ(runs_at_reference_level(std::vector<std::uint64_t>{240'000, 333'000, 280'000}, three,
                                      110'500),
              (std::vector<std::uint64_t>{221'000, 331'500, 221'000}));
}

// b of a sweep through the reference, as the report fits it.
double derivation_through_reference(const ReadingsSweep& sweep) {
    const SweepSet set{"s", {sweep.sweep}};
    const std::vector<RecordedSweep> readings{sweep.recorded()};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide side = core_cycle_side(set, readings, contexts);
    const SweepReport report = summarise_side(*side.by_reference, kReferenceMedian);
    return report.model->fit.derivation;
}

// The disturbances shared by the tests below: contention, a clock that rises by 10 %, and two
// counts slowed without the canary showing it. A test copies this and changes a field or two, so
// that a sweep of the same seed without the change serves as its baseline.
ReadingsNoise busy_host() {
    ReadingsNoise noise;
    noise.reference = true;
    noise.cpu_time = true;
    noise.contended_share = 0.3;
    noise.drift = 0.1;
    noise.hidden_counts = {5, 12};
    return noise;
}

// Any one reading of a noisy sweep made extreme moves b by at most 0.5 %.
TEST(CoreCycleSide, OneGlitchedReadingMovesBByAtMostHalfAPercent) {
    const ReadingsSweep clean = readings_sweep(41, busy_host());
    const double b = derivation_through_reference(clean);
    EXPECT_NEAR(b / 80'000, 1, 0.02);  // model_cost's b
    // A glitch gets the reading and the ticks of one and the same run and changes one of them.
    // Plain function pointers suffice because the lambdas capture nothing.
    struct Glitch {
        const char* what;
        void (*apply)(RunReading&, std::uint64_t&);
    };
    const Glitch glitches[] = {
        {"reference of 1 tick", [](RunReading& r, std::uint64_t&) { r.reference_ticks = 1; }},
        {"reference a tenth", [](RunReading& r, std::uint64_t&) { r.reference_ticks /= 10; }},
        {"reference ten times", [](RunReading& r, std::uint64_t&) { r.reference_ticks *= 10; }},
        {"chain of 1 tick", [](RunReading& r, std::uint64_t&) { r.chain_ticks = 1; }},
        {"chain a tenth", [](RunReading& r, std::uint64_t&) { r.chain_ticks /= 10; }},
        {"chain ten times", [](RunReading& r, std::uint64_t&) { r.chain_ticks *= 10; }},
        {"run of 1 tick", [](RunReading&, std::uint64_t& run) { run = 1; }},
        {"run ten times", [](RunReading&, std::uint64_t& run) { run *= 10; }},
    };
    for (const Glitch& glitch : glitches)
        for (const unsigned parties : {3u, 10u, 20u})
            for (const std::size_t run : {0u, 517u}) {
                // A fresh copy each time, so that one reading is wrong and earlier glitches do not
                // add up.
                ReadingsSweep planted = clean;
                // The readings are keyed by N but the results are a list, so the index has to be
                // looked up. The count must be one the sweep has, since the search ends only at a
                // match.
                std::size_t c = 0;
                while (planted.sweep.results[c].parties != parties) ++c;
                glitch.apply(planted.readings.at(parties)[run],
                             planted.sweep.results[c].cycles[run]);
                EXPECT_NEAR(derivation_through_reference(planted) / b, 1, 0.005)
                    << glitch.what << " at N = " << parties << ", run " << run;
            }
}

// A second of chains slowed by a sibling thread while the runs and references are not: every
// chain near those references understates the clock, which the cheapest reference picked.
TEST(CoreCycleSide, AStretchOfSlowedChainsBesideFastReferencesDoesNotSetTheLevel) {
    for (const std::uint64_t seed : {51u, 52u}) {
        ReadingsNoise noise = busy_host();
        noise.slow_chains_from = 7200;  // within N = 12, about 1.3 s of runs
        noise.slow_chains_runs = 150;
        const ReadingsSweep sweep = readings_sweep(seed, noise);
        const SweepSet set{"s", {sweep.sweep}};
        const std::vector<RecordedSweep> readings{sweep.recorded()};
        const std::vector<std::optional<RunContext>> contexts{sweep.context};
        const CoreSide side = core_cycle_side(set, readings, contexts);
        const ReadingsSweep unslowed = readings_sweep(seed, busy_host());
        const CoreSide without = core_cycle_side(
            {"s", {unslowed.sweep}}, std::vector<RecordedSweep>{unslowed.recorded()},
            std::vector<std::optional<RunContext>>{unslowed.context});
        EXPECT_NEAR(side.reference_levels.at(0) / without.reference_levels.at(0), 1, 0.002) << seed;
        EXPECT_NEAR(derivation_through_reference(sweep) /
                        derivation_through_reference(readings_sweep(seed, busy_host())),
                    1, 0.005)
            << seed;
    }
}

// b through the reference against the counter ticks at the median clock: close on a noisy sweep,
// a warning with both figures when a clock that doubles within the sweep pulls them apart.
TEST(CoreCycleSide, BThroughTheReferenceFarFromTheTicksAtTheMedianClockIsAWarning) {
    const auto findings_of = [](const ReadingsSweep& sweep) {
        return core_cycle_side({"s", {sweep.sweep}}, std::vector<RecordedSweep>{sweep.recorded()},
                               std::vector<std::optional<RunContext>>{sweep.context})
            .findings;
    };
    for (const Finding& finding : findings_of(readings_sweep(71, busy_host())))
        EXPECT_NE(finding.kind, FindingKind::level_contradicted) << finding.message;
    ReadingsNoise drifting = busy_host();
    drifting.drift = 1.0;
    // A clock that halves within the sweep pulls them apart the other way.
    ReadingsNoise slowing = busy_host();
    slowing.drift = -0.5;
    const struct {
        ReadingsSweep sweep;
        const char* words;
    } cases[] = {
        {readings_sweep(71, drifting),
         "% above what its counter ticks give at its median core "
         "clock ("},
        {readings_sweep(71, slowing),
         "% below what its counter ticks give at its median core "
         "clock ("},
    };
    for (const auto& c : cases) {
        bool warned = false;
        for (const Finding& finding : findings_of(c.sweep))
            if (finding.kind == FindingKind::level_contradicted) {
                warned = true;
                EXPECT_TRUE(finding.warning);
                EXPECT_NE(finding.message.find(c.words), std::string::npos) << finding.message;
                const bool above = std::string(c.words).starts_with("% above");
                EXPECT_NE(finding.message.find(above ? "core cycles reads high"
                                                     : "core cycles reads low"),
                          std::string::npos)
                    << finding.message;
            }
        EXPECT_TRUE(warned) << c.words;
    }
    // In a set each sweep is checked on its own, and the warning names the one at fault.
    const CoreSide set = side_of({readings_sweep(72, busy_host()), readings_sweep(71, drifting)});
    std::vector<std::string> contradicted;
    for (const Finding& finding : set.findings)
        if (finding.kind == FindingKind::level_contradicted)
            contradicted.push_back(finding.message.substr(0, finding.message.find(':')));
    EXPECT_EQ(contradicted, std::vector<std::string>{"readings-71"});
}

// Another process on the sweep's CPU for a third of the sweep: its runs are left out and named,
// a count with too few runs of its own has no estimate, and b stays where it was.
TEST(CoreCycleSide, PreemptedRunsAreLeftOutNamedAndMarked) {
    ReadingsNoise noise = busy_host();
    noise.preempted_counts = {12, 16, 20};
    noise.preempted_share = 0.6;
    ReadingsNoise all_of_20 = noise;
    const ReadingsSweep quiet = readings_sweep(61, busy_host());
    const ReadingsSweep shared = readings_sweep(61, noise);
    EXPECT_NEAR(derivation_through_reference(shared) / derivation_through_reference(quiet), 1,
                0.02);
    const SweepSet set{"s", {shared.sweep}};
    const std::vector<RecordedSweep> readings{shared.recorded()};
    const std::vector<std::optional<RunContext>> contexts{shared.context};
    const CoreSide side = core_cycle_side(set, readings, contexts);
    for (const CoreCount& count : side.counts) {
        ASSERT_TRUE(count.preempted_runs) << count.parties;
        const bool busy = count.parties == 12 || count.parties == 16 || count.parties == 20;
        EXPECT_EQ(*count.preempted_runs > 500, busy) << count.parties;
        EXPECT_EQ(*count.preempted_runs < 700, true) << count.parties;
        EXPECT_FALSE(count.too_few_unpreempted);
    }
    // The busy host's counts whose references the canary did not see slowed are a note.
    ASSERT_EQ(side.findings.size(), 2u);
    EXPECT_EQ(side.findings[1].kind, FindingKind::stray_count_levels);
    EXPECT_FALSE(side.findings[1].warning);
    EXPECT_NE(side.findings[1].message.find("N = 5 (+"), std::string::npos)
        << side.findings[1].message;
    EXPECT_TRUE(side.findings[0].warning);
    EXPECT_NE(side.findings[0].message.find("were preempted, at N = 12 ("), std::string::npos)
        << side.findings[0].message;

    // Every run of N = 20 shared: the count has no estimate, and the rest keep b.
    all_of_20.preempted_counts = {20};
    all_of_20.preempted_share = 1;
    const ReadingsSweep lost = readings_sweep(61, all_of_20);
    const CoreSide without =
        core_cycle_side({"s", {lost.sweep}}, std::vector<RecordedSweep>{lost.recorded()},
                        std::vector<std::optional<RunContext>>{lost.context});
    EXPECT_TRUE(without.counts.back().too_few_unpreempted);
    EXPECT_EQ(without.by_reference->sweeps[0].results.back().parties, 16u);
    EXPECT_NE(without.findings.at(0).message.find("N = 20 kept fewer than 100 runs and has no "
                                                  "estimate"),
              std::string::npos)
        << without.findings[0].message;
    EXPECT_NEAR(derivation_through_reference(lost) / derivation_through_reference(quiet), 1, 0.02);
}

// Another process takes the CPU while 60 % of the references of three counts are timed: their
// runs would count as cheap. With the references' CPU times those runs are left out as
// preempted, and b stays; without them (the older four-column form) b reads far low.
TEST(CoreCycleSide, RunsWhoseReferenceWasPreemptedAreLeftOutAsPreempted) {
    ReadingsNoise noise = busy_host();
    noise.reference_cpu_time = true;
    const double quiet = derivation_through_reference(readings_sweep(63, noise));
    noise.preempted_reference_counts = {12, 16, 20};
    noise.preempted_reference_share = 0.6;
    const ReadingsSweep shared = readings_sweep(63, noise);
    EXPECT_NEAR(derivation_through_reference(shared) / quiet, 1, 0.01);
    const CoreSide side =
        core_cycle_side({"s", {shared.sweep}}, std::vector<RecordedSweep>{shared.recorded()},
                        std::vector<std::optional<RunContext>>{shared.context});
    for (const CoreCount& count : side.counts) {
        ASSERT_TRUE(count.preempted_runs) << count.parties;
        const bool busy = count.parties == 12 || count.parties == 16 || count.parties == 20;
        if (busy) {
            EXPECT_TRUE(*count.preempted_runs > 550 && *count.preempted_runs < 650)
                << count.parties << ": " << *count.preempted_runs;
        } else {
            EXPECT_EQ(*count.preempted_runs, 0u) << count.parties;
        }
    }
    // The busy host's counts slowed whole are a note of their own.
    const auto preempted =
        std::find_if(side.findings.begin(), side.findings.end(),
                     [](const Finding& f) { return f.kind == FindingKind::preempted_runs; });
    ASSERT_NE(preempted, side.findings.end());
    EXPECT_NE(preempted->message.find("were preempted, at N = 12 ("), std::string::npos)
        << preempted->message;
    EXPECT_NE(preempted->message.find("the run or its reference"), std::string::npos)
        << preempted->message;

    ReadingsSweep unchecked = shared;
    for (auto& [parties, readings] : unchecked.readings)
        for (RunReading& reading : readings) reading.reference_cpu_microseconds.reset();
    EXPECT_LT(derivation_through_reference(unchecked) / quiet, 0.9);
}

// A run whose CPU time no thread reads (check_readings() marks it) is left out like a preempted
// one, but counted apart: whether it shared its CPU cannot be told.
TEST(CoreCycleSide, ARunWithAnImpossibleCpuTimeIsLeftOutButNotCountedPreempted) {
    ReadingsNoise noise = busy_host();
    noise.reference_cpu_time = true;
    const ReadingsSweep sweep = readings_sweep(65, noise);
    std::vector<RecordedSweep> readings{sweep.recorded()};
    readings[0].counts[2].runs[7].cpu_time_impossible = true;
    const CoreSide side = core_cycle_side({"s", {sweep.sweep}}, readings,
                                          std::vector<std::optional<RunContext>>{sweep.context});
    const CoreCount& count = side.counts[2];
    EXPECT_EQ(count.impossible_cpu_time_runs, 1u);
    EXPECT_EQ(count.preempted_runs, 0u);
    EXPECT_EQ(side.by_reference_in_place->sweeps[0].results[2].cycles[7], 0u);
    EXPECT_EQ(side.ticks_in_place->sweeps[0].results[2].cycles[7], 0u);
    EXPECT_EQ(side.by_reference->sweeps[0].results[2].cycles.size(), 999u);
    EXPECT_EQ(side.by_reference->sweeps[0].results[1].cycles.size(), 1000u);
    for (const Finding& finding : side.findings)
        EXPECT_NE(finding.kind, FindingKind::preempted_runs) << finding.message;
}

// A count keeps its estimate through the reference with 100 runs of its own, or a tenth of its
// runs (rounded up) when it has fewer than 1000; a sweep that lost more than 5 % of a count's
// runs warns, and the count's row is marked by the same rule, sweep by sweep.
TEST(CoreCycleSide, TheBoundariesOfAnEstimateAndOfAWarningOnPreemptedRuns) {
    const struct {
        std::size_t runs, kept;
        bool estimate;
    } kept_cases[] = {{2000, 100, true}, {2000, 99, false}, {105, 11, true}, {105, 10, false}};
    for (const auto& c : kept_cases) {
        ReadingsSweep sweep = readings_sweep(61, busy_host(), {3, 4, 20}, c.runs);
        preempt_runs(sweep, 20, c.runs - c.kept);
        const CoreSide side = side_of({sweep});
        const auto& scaled = side.by_reference->sweeps.at(0).results;
        EXPECT_EQ(scaled.back().parties == 20, c.estimate) << c.runs << ' ' << c.kept;
        if (c.estimate) {
            EXPECT_EQ(scaled.back().cycles.size(), c.kept);
        }
        EXPECT_EQ(side.counts.back().too_few_unpreempted, !c.estimate) << c.runs << ' ' << c.kept;
        EXPECT_EQ(side.counts.back().preempted_runs, c.runs - c.kept);
    }
    const struct {
        std::vector<std::size_t> preempted;  // per sweep of 1000 runs, at N = 20
        bool warning;
    } share_cases[] = {{{50}, false}, {{51}, true}, {{60, 0}, true}, {{40, 40}, false}};
    for (const auto& c : share_cases) {
        std::vector<ReadingsSweep> sweeps;
        for (const std::size_t preempted : c.preempted) {
            sweeps.push_back(readings_sweep(61 + sweeps.size(), busy_host(), {3, 4, 20}));
            preempt_runs(sweeps.back(), 20, preempted);
        }
        const CoreSide side = side_of(sweeps);
        bool warned = false;
        for (const Finding& finding : side.findings)
            if (finding.kind == FindingKind::preempted_runs) warned = warned || finding.warning;
        EXPECT_EQ(warned, c.warning) << c.preempted.front();
        EXPECT_EQ(side.counts.back().many_preempted, c.warning) << c.preempted.front();
        EXPECT_FALSE(side.counts.front().many_preempted);
        // The table marks the count where the warning names it, and only there.
        const Table table = sweep_table(summarise_side(*side.by_reference, kReferenceMedian),
                                        CellStyle::readable, {Unit::core_cycles, 0, side.counts});
        EXPECT_EQ(table.rows.at(2).back(), c.warning ? kPreemptedMark : "") << c.preempted.front();
        EXPECT_EQ(table.rows.at(0).back(), "");
    }
}

TEST(CoreCycleSide, ThroughTheReferenceWholeCountsSlowedUnseenByTheCanaryKeepTheirCost) {
    for (const std::uint64_t seed : {21u, 22u, 23u}) {
        ReadingsNoise noise;
        noise.reference = true;
        noise.contended_share = 0.3;
        noise.drift = 0.1;
        noise.hidden_counts = {5, 6, 12, 20};
        const auto sweep = readings_sweep(seed, noise);
        const SweepSet set{"s", {sweep.sweep}};
        const std::vector<RecordedSweep> readings{sweep.recorded()};
        const std::vector<std::optional<RunContext>> contexts{sweep.context};
        const CoreSide side = core_cycle_side(set, readings, contexts);
        ASSERT_TRUE(side.by_reference);
        ASSERT_EQ(side.reference_levels.size(), 1u);
        // Without the CPU-time column no run is known to be preempted, nor known not to be.
        for (const CoreCount& count : side.counts) EXPECT_FALSE(count.preempted_runs);
        // Four of nine counts slowed whole are more than a third: the level, their median, may
        // stand with them, and the warning says so; every count keeps its cost at that level.
        const double scale = side.reference_levels[0] / testing::kReferenceCycles;
        EXPECT_NEAR(scale, 1, 0.03) << seed;
        const auto found = std::find_if(
            side.findings.begin(), side.findings.end(),
            [](const Finding& f) { return f.kind == FindingKind::stray_count_levels; });
        ASSERT_NE(found, side.findings.end());
        const Finding& stray = *found;
        EXPECT_EQ(stray.kind, FindingKind::stray_count_levels);
        EXPECT_TRUE(stray.warning);
        EXPECT_NE(stray.message.find("N = 5 (+"), std::string::npos) << stray.message;
        EXPECT_NE(stray.message.find(", 20 (+"), std::string::npos) << stray.message;
        const auto& scaled = side.by_reference->sweeps.at(0).results;
        ASSERT_EQ(scaled.size(), 9u);
        for (std::size_t c = 0; c < scaled.size(); ++c) {
            const unsigned n = scaled[c].parties;
            EXPECT_EQ(scaled[c].cycles.size(), 1000u);
            EXPECT_NEAR(count_estimate(scaled[c].cycles, kReferenceMedian) / model_cost(n) / scale,
                        1, 0.01)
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
    const std::vector<RecordedSweep> one{a.recorded()}, both{a.recorded(), b.recorded()};
    const std::vector<std::optional<RunContext>> one_context{a.context},
        contexts{a.context, b.context};
    // The first sweep alone does get a result through the reference, so its absence below is down
    // to the second sweep. One sweep without the reference is enough to turn it off for the whole
    // side, as the sweeps of a side need one common statistic.
    EXPECT_TRUE(core_cycle_side({"s", {a.sweep}}, one, one_context).by_reference);
    const CoreSide mixed = core_cycle_side({"s", {a.sweep, b.sweep}}, both, contexts);
    EXPECT_FALSE(mixed.by_reference);
    EXPECT_TRUE(mixed.reference_levels.empty());
    EXPECT_EQ(mixed.estimated.sweeps.size(), 2u);
}

TEST(CoreCycleSide, SaysWhyASideCannotBeGivenInCoreCycles) {
    const auto good = readings_sweep(7, {}, {3, 4}, 10);
    // Each case spoils one thing in an otherwise good sweep, so the reason given can come from
    // that alone. A tsc_hz of 0 stands for an unknown frequency.
    RunContext no_adds = good.context, no_hz = good.context;
    no_adds.clock_chain_adds.reset();
    no_hz.tsc_hz = 0;
    RecordedSweep missing = good.recorded();
    missing.missing.push_back("readings-7/4.readings.txt");
    const std::vector<std::tuple<std::optional<RunContext>, RecordedSweep, std::string>> cases{
        {std::nullopt, good.recorded(), "readings-7: no context.txt"},
        {no_adds, good.recorded(),
         "readings-7: no core-clock readings: its context.txt has no clock_chain_adds"},
        {no_hz, good.recorded(), "readings-7: the counter frequency (tsc_hz) is unknown"},
        {good.context, missing, "readings-7/4.readings.txt: missing"},
    };
    for (const auto& [context, readings, reason] : cases) {
        const SweepSet set{"s", {good.sweep}};
        const std::vector<RecordedSweep> all{readings};
        const std::vector<std::optional<RunContext>> contexts{context};
        const auto why = core_cycles_unavailable(set, all, contexts);
        ASSERT_TRUE(why) << reason;
        // rfind from position 0 finds the reason only at the very start, so this tests a prefix:
        // the message may go on after it.
        EXPECT_EQ(why->message().rfind(reason, 0), 0u) << why->message();
    }
}

}  // namespace
}  // namespace kexbench::report
