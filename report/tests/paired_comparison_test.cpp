#include "analysis/paired_comparison.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "lockstep_fixture.hpp"
#include "noisy_sweeps.hpp"

namespace kexbench::report {
namespace {

using testing::lockstep_count;
using testing::LockstepRuns;
using testing::model_cost;

// Rounds of lockstep runs, N = 3..20, kept alive for the spans that pair them.
struct Rounds {
    std::deque<LockstepRuns> runs;
    std::vector<PairedRound> rounds;

    // B's undisturbed cost is cost_b(N); `change` may alter a count's runs.
    template <typename CostB, typename Change>
    void add(std::uint64_t seed, CostB cost_b, std::optional<bool> a_first, Change change,
             double noise = 1) {
        PairedRound round{std::to_string(rounds.size() + 1), {}, a_first};
        for (unsigned n = 3; n <= 20; ++n) {
            runs.push_back(lockstep_count(seed * 100 + n, model_cost(n), cost_b(n), noise));
            change(runs.back());
            round.counts.push_back({n, runs.back().a, runs.back().b});
        }
        rounds.push_back(std::move(round));
    }
    void add(std::uint64_t seed, double ratio, std::optional<bool> a_first = true) {
        add(
            seed, [&](unsigned n) { return ratio * model_cost(n); }, a_first, [](LockstepRuns&) {});
    }
};

std::vector<ModelPoint> estimates_a() {
    std::vector<ModelPoint> points;
    for (unsigned n = 3; n <= 20; ++n) points.push_back({n, model_cost(n)});
    return points;
}

double percent(double log_ratio) { return std::expm1(log_ratio) * 100; }

// B slower by 2 %, the same, or 10 % faster, in every host state: one noisy round shows it per
// count and overall, and the model's ratios follow.
TEST(JudgePairs, OneNoisyRoundShowsAKnownRatio) {
    for (const double ratio : {1.02, 1.0, 0.9}) {
        SCOPED_TRACE(ratio);
        Rounds data;
        data.add(7, ratio);
        const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
        ASSERT_EQ(changes.counts.size(), 18u);
        const double truth = std::log(ratio);
        std::size_t held = 0;
        for (const PairedCountChange& count : changes.counts) {
            EXPECT_NEAR(count.log_ratio, truth, 0.003) << count.parties;
            EXPECT_LT(count.log_ratio_ci.high - count.log_ratio_ci.low, 0.006) << count.parties;
            held += count.log_ratio_ci.contains(truth);
        }
        EXPECT_GE(held, 16u);
        EXPECT_NEAR(changes.geomean_log_ratio, truth, 0.001);
        EXPECT_TRUE(changes.geomean_log_ratio_ci.contains(truth));
        EXPECT_LT(changes.geomean_log_ratio_ci.high - truth, 0.005);  // within +-0.5 %
        EXPECT_GT(changes.geomean_log_ratio_ci.low - truth, -0.005);
        ASSERT_TRUE(changes.derivation_ratio_ci);
        EXPECT_TRUE(changes.derivation_ratio_ci->contains(ratio));
        EXPECT_NEAR(*changes.derivation_ratio, ratio, 0.002);
        ASSERT_TRUE(changes.key_generation_ratio_ci);
        EXPECT_TRUE(changes.key_generation_ratio_ci->contains(ratio));
    }
}

// Same build on both sides, ten rounds of fresh noise: the intervals hold no change about as
// often as they should, for single counts and the geomean alike.
TEST(JudgePairs, SameBuildIntervalsHoldNoChange) {
    std::size_t rows = 0, rows_held = 0, geomeans_held = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        Rounds data;
        data.add(seed, 1.0, seed % 2 == 1);
        const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
        for (const PairedCountChange& count : changes.counts) {
            rows_held += count.log_ratio_ci.contains(0);
            ++rows;
        }
        geomeans_held += changes.geomean_log_ratio_ci.contains(0);
    }
    EXPECT_GE(static_cast<double>(rows_held) / static_cast<double>(rows), 0.90);
    EXPECT_GE(geomeans_held, 9u);
}

// Disturbances that hit B's runs only (single slow runs, a slow stretch) barely move the
// change, where the mean of the same per-pair ratios would move by percents.
TEST(JudgePairs, DisturbancesOfOneSideDoNotMoveTheChange) {
    Rounds clean, disturbed;
    clean.add(3, 1.0);
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> unit(0, 1);
    double mean_shift = 0;
    disturbed.add(
        3, [](unsigned n) { return model_cost(n); }, true,
        [&](LockstepRuns& runs) {
            const LockstepRuns before = runs;
            for (std::uint64_t& run : runs.b)
                if (unit(random) < 0.03) run = static_cast<std::uint64_t>(run * 1.5);
            for (std::size_t i = 400; i < 500; ++i)
                runs.b[i] = static_cast<std::uint64_t>(runs.b[i] * 1.05);
            for (std::size_t i = 0; i < runs.b.size(); ++i)
                mean_shift += std::log(static_cast<double>(runs.b[i]) / before.b[i]) /
                              static_cast<double>(runs.b.size() * 18);
        });
    const PairedChanges before = judge_pairs(clean.rounds, estimates_a());
    const PairedChanges after = judge_pairs(disturbed.rounds, estimates_a());
    EXPECT_GT(mean_shift, 0.015);
    EXPECT_LT(std::fabs(after.geomean_log_ratio - before.geomean_log_ratio), 0.001);
    for (std::size_t c = 0; c < 18; ++c)
        EXPECT_LT(std::fabs(after.counts[c].log_ratio - before.counts[c].log_ratio), 0.002) << c;
}

// A host that slows down steadily makes the later run of every pair the slower one. Each run of
// B has one run of A before it and one after it; using both cancels the drift, while the pairs
// alone (order unknown) show it as a change.
TEST(JudgePairs, RunsOfAOnBothSidesOfBCancelADrift) {
    constexpr double kDriftPerRun = 0.002;  // in ramps of 200 runs, restarting
    const auto at = [](std::size_t position) {
        return std::exp(kDriftPerRun * static_cast<double>(position % 200));
    };
    const auto cost = [](unsigned n) { return model_cost(n); };
    for (const bool a_first : {true, false}) {
        SCOPED_TRACE(a_first ? "A first" : "B first");
        // The first side's run i is at position 2i of the round, the other's at 2i + 1.
        const auto drift = [&](LockstepRuns& runs) {
            for (std::size_t i = 0; i < runs.a.size(); ++i) {
                runs.a[i] = static_cast<std::uint64_t>(runs.a[i] * at(2 * i + (a_first ? 0 : 1)));
                runs.b[i] = static_cast<std::uint64_t>(runs.b[i] * at(2 * i + (a_first ? 1 : 0)));
            }
        };
        Rounds known, unknown;
        known.add(5, cost, a_first, drift, 0);
        unknown.add(5, cost, std::nullopt, drift, 0);
        EXPECT_NEAR(judge_pairs(known.rounds, estimates_a()).geomean_log_ratio, 0, 0.0005);
        EXPECT_NEAR(judge_pairs(unknown.rounds, estimates_a()).geomean_log_ratio,
                    a_first ? kDriftPerRun : -kDriftPerRun, 0.0005);
    }
}

// The host's state can change B's cost against A's, and each count ran in its own states: here
// each count's true change strays from 2 % by 0.3 % (sd). The counts' scatter around the model
// shows it, and the intervals widen to hold the 2 % the model says.
TEST(JudgePairs, CountsThatStrayFromTheModelWidenTheIntervals) {
    std::mt19937_64 random(21);
    std::normal_distribution<double> stray(0, 0.003);
    std::vector<double> offsets;
    for (int c = 0; c < 18; ++c) offsets.push_back(stray(random));
    Rounds steady, straying;
    steady.add(6, 1.02);
    straying.add(
        6, [&](unsigned n) { return 1.02 * model_cost(n) * std::exp(offsets[n - 3]); }, true,
        [](LockstepRuns&) {});
    const PairedChanges calm = judge_pairs(steady.rounds, estimates_a());
    const PairedChanges wide = judge_pairs(straying.rounds, estimates_a());
    EXPECT_LT(calm.count_spread, 0.0008);
    EXPECT_GT(wide.count_spread, 0.0015);
    EXPECT_LT(wide.count_spread, 0.005);
    std::size_t held = 0;
    for (const PairedCountChange& count : wide.counts)
        held += count.log_ratio_ci.contains(std::log(1.02));
    EXPECT_GE(held, 16u);
}

// Runs without any noise: the pairs show no spread at all, and what is left of every interval is
// the shift rounds show beyond their pairs, 1.96 x 0.15 % for one round and half that for four.
TEST(JudgePairs, WhatRoundsShowBeyondTheirPairsBoundsEveryInterval) {
    const auto exact = [](LockstepRuns& runs) {
        for (std::size_t i = 0; i < runs.a.size(); ++i) {
            runs.a[i] = 1'000'000;
            runs.b[i] = 1'020'000;
        }
    };
    const auto cost = [](unsigned n) { return model_cost(n); };
    for (const std::size_t count : {1, 4}) {
        SCOPED_TRACE(count);
        Rounds data;
        for (std::size_t r = 0; r < count; ++r) data.add(r, cost, r % 2 == 0, exact);
        const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
        const double expected = 1.959964 * BootstrapSettings{}.process_sd / std::sqrt(count);
        const auto half = [](const Interval& i) { return (i.high - i.low) / 2; };
        EXPECT_NEAR(changes.geomean_log_ratio, std::log(1.02), 1e-12);
        EXPECT_NEAR(half(changes.geomean_log_ratio_ci), expected, 0.05 * expected);
        for (const PairedCountChange& c : changes.counts)
            EXPECT_NEAR(half(c.log_ratio_ci), expected, 0.05 * expected) << c.parties;
    }
}

// A round of the counts `counts`, `runs` runs each, B costing `ratio` times A; the runs live in
// `keep`.
PairedRound short_round(std::uint64_t seed, const std::vector<unsigned>& counts, std::size_t runs,
                        double ratio, std::deque<LockstepRuns>& keep, bool exact = false) {
    PairedRound round{"1", {}, true};
    for (const unsigned n : counts) {
        keep.push_back(
            lockstep_count(seed * 100 + n, model_cost(n), ratio * model_cost(n), 1, runs));
        if (exact)
            for (std::size_t i = 0; i < runs; ++i) {
                keep.back().a[i] = 1'000'000;
                keep.back().b[i] = static_cast<std::uint64_t>(1'000'000 * ratio);
            }
        round.counts.push_back({n, keep.back().a, keep.back().b});
    }
    return round;
}

// Without noise, what is left of an interval is the shift rounds show beyond their pairs: whole
// from 1000 runs a side on (a full round, and the 18 x 100 of the golden reports), scaled by the
// square root of the share below.
TEST(JudgePairs, TheShiftOfAShortRoundIsScaledByItsSize) {
    struct Case {
        std::vector<unsigned> counts;
        std::size_t runs;
        double scale;
    };
    std::vector<unsigned> all;
    for (unsigned n = 3; n <= 20; ++n) all.push_back(n);
    const std::vector<Case> cases{{{3, 10, 20}, 50, std::sqrt(0.15)},
                                  {{3, 6, 10, 14, 20}, 100, std::sqrt(0.5)},
                                  {{3, 6, 10, 14, 20}, 200, 1},
                                  {all, 100, 1},
                                  {all, 1000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.counts.size()) + " x " + std::to_string(c.runs));
        std::deque<LockstepRuns> keep;
        const std::vector<PairedRound> rounds{short_round(1, c.counts, c.runs, 1.02, keep, true)};
        const PairedChanges changes = judge_pairs(rounds, estimates_a());
        const double expected = 1.959964 * BootstrapSettings{}.process_sd * c.scale;
        EXPECT_NEAR(changes.geomean_log_ratio, std::log(1.02), 1e-12);
        EXPECT_NEAR((changes.geomean_log_ratio_ci.high - changes.geomean_log_ratio_ci.low) / 2,
                    expected, 0.05 * expected);
    }
}

// Quick rounds (N = 3, 10, 20 x 50 runs) as noisy as real ones: their intervals still hold the
// known change about 95 % of the time, and a round of B = A is marked 5 % of the time or less.
TEST(JudgePairs, QuickRoundsKeepTheirIntervals) {
    for (const double ratio : {1.0, 1.01, 1.02}) {
        SCOPED_TRACE(ratio);
        std::size_t held = 0, held_b = 0, marked = 0, rounds = 0;
        for (std::uint64_t seed = 1; seed <= 40; ++seed) {
            std::deque<LockstepRuns> keep;
            const std::vector<PairedRound> round{short_round(seed, {3, 10, 20}, 50, ratio, keep)};
            const PairedChanges changes = judge_pairs(round, estimates_a());
            ++rounds;
            held += changes.geomean_log_ratio_ci.contains(std::log(ratio));
            marked += !changes.geomean_log_ratio_ci.contains(0);
            ASSERT_TRUE(changes.derivation_ratio_ci);
            held_b += changes.derivation_ratio_ci->contains(ratio);
        }
        EXPECT_GE(held, 36u);
        EXPECT_GE(held_b, 36u);
        if (ratio == 1.0) {
            EXPECT_LE(marked, 2u);
        } else {
            EXPECT_EQ(marked, rounds);  // 1 % and 2 % are found in every quick round
        }
    }
}

// B's key generation costs 30 % more and a derivation 10 % less: the model's ratios say so.
TEST(JudgePairs, TheModelRatiosOfKnownCosts) {
    Rounds data;
    data.add(
        9, [](unsigned n) { return 1.3 * 80'000.0 * n + 0.9 * 80'000.0 * n * (n - 1); }, true,
        [](LockstepRuns&) {});
    const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
    ASSERT_TRUE(changes.derivation_ratio && changes.key_generation_ratio);
    EXPECT_NEAR(*changes.derivation_ratio, 0.9, 0.002);
    EXPECT_NEAR(*changes.key_generation_ratio, 1.3, 0.02);
    EXPECT_TRUE(changes.derivation_ratio_ci->contains(0.9));
    EXPECT_TRUE(changes.key_generation_ratio_ci->contains(1.3));
}

// Runs that read exactly: A always 1,000,000, B alternately 1 % and 3 % more, in pairs of unknown
// order (so only B_i / A_i, 1000 of them). The median of an even number of ratios is the mean of
// the middle two: halfway between, on the log scale.
TEST(JudgePairs, TheMedianOfAnEvenCountIsTheMeanOfItsMiddleTwo) {
    Rounds data;
    data.add(
        1, [](unsigned n) { return model_cost(n); }, std::nullopt,
        [](LockstepRuns& runs) {
            for (std::size_t i = 0; i < runs.a.size(); ++i) {
                runs.a[i] = 1'000'000;
                runs.b[i] = i % 2 == 0 ? 1'010'000 : 1'030'000;
            }
        });
    ASSERT_EQ(data.rounds[0].counts[0].a.size() % 2, 0u);
    const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
    for (const PairedCountChange& count : changes.counts)
        EXPECT_NEAR(count.log_ratio, (std::log(1.01) + std::log(1.03)) / 2, 1e-12) << count.parties;
}

// A count that one of two rounds lacks is not judged: the counts every round has are, each from
// both of its rounds.
TEST(JudgePairs, ACountMissingFromARoundIsLeftOut) {
    Rounds data;
    data.add(2, 1.02);
    data.add(3, 1.02, false);
    auto& second = data.rounds[1].counts;
    second.erase(second.begin() + 4);  // N = 7
    const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
    ASSERT_EQ(changes.counts.size(), 17u);
    for (const PairedCountChange& count : changes.counts) {
        EXPECT_NE(count.parties, 7u);
        EXPECT_NEAR(count.log_ratio, std::log(1.02), 0.003) << count.parties;
        EXPECT_EQ(count.pairs, 2 * 999u) << count.parties;  // each round: 999 with a neighbour
    }
}

// Each count's true change strays from the model by a known offset, in runs without noise (so
// the pairs show no spread): the counts' spread is the residuals' root mean square around the
// two fitted models with n - 2 = 16 degrees of freedom.
TEST(JudgePairs, TheCountsSpreadIsTheirScatterAroundTheModelWithTwoDegreesFewer) {
    std::vector<double> offsets;
    for (unsigned n = 3; n <= 20; ++n) offsets.push_back(n % 3 == 0 ? 0.004 : -0.002);
    Rounds data;
    data.add(
        5, [](unsigned n) { return model_cost(n); }, true,
        [&](LockstepRuns& runs) {
            const auto n = static_cast<unsigned>(data.runs.size() + 2);
            for (std::size_t i = 0; i < runs.a.size(); ++i) {
                runs.a[i] = 1'000'000'000;
                runs.b[i] = static_cast<std::uint64_t>(1e9 * std::exp(offsets[n - 3]));
            }
        });
    const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
    std::vector<ModelPoint> b;
    std::vector<double> logs;
    for (const PairedCountChange& count : changes.counts) {
        b.push_back({count.parties, model_cost(count.parties) * std::exp(count.log_ratio)});
        logs.push_back(count.log_ratio);
    }
    const auto fit_a = fit_cost_model(estimates_a()), fit_b = fit_cost_model(b);
    double squares = 0;
    for (std::size_t c = 0; c < logs.size(); ++c) {
        const double n = changes.counts[c].parties;
        const double residual = logs[c] - std::log(fit_b->predict(n) / fit_a->predict(n));
        squares += residual * residual;
    }
    EXPECT_NEAR(changes.count_spread, std::sqrt(squares / 16), 1e-9 * std::sqrt(squares / 16));
}

// Same-build noisy rounds whose counts all share one change: the counts' scatter is what their
// pairs show, so nothing is left for the counts' own spread.
TEST(JudgePairs, NoisyCountsOfOneChangeHaveNoSpreadOfTheirOwn) {
    for (const std::uint64_t seed : {11, 12, 13}) {
        Rounds data;
        data.add(seed, 1.0);
        EXPECT_LT(judge_pairs(data.rounds, estimates_a()).count_spread, 0.0002) << seed;
    }
}

// The bootstrap's part of every interval scales with the widening: twice the widening, twice the
// interval (without the rounds' own shift).
TEST(JudgePairs, TheWideningScalesTheBootstrapsPart) {
    Rounds data;
    data.add(8, 1.0);
    BootstrapSettings plain{};
    plain.process_sd = 0;
    BootstrapSettings doubled = plain;
    doubled.widening = 2 * plain.widening;
    const PairedChanges one = judge_pairs(data.rounds, estimates_a(), plain);
    const PairedChanges two = judge_pairs(data.rounds, estimates_a(), doubled);
    ASSERT_EQ(one.count_spread, 0);
    ASSERT_EQ(two.count_spread, 0);
    const auto width = [](const Interval& i) { return i.high - i.low; };
    for (std::size_t c = 0; c < one.counts.size(); ++c)
        EXPECT_NEAR(width(two.counts[c].log_ratio_ci) / width(one.counts[c].log_ratio_ci), 2, 1e-9);
}

// With two replicates each interval's spread comes from two values: only the n - 1 standard
// deviation gives the rounds' shift its known variance on average over many seeds.
TEST(JudgePairs, TheReplicatesSpreadIsUnbiased) {
    Rounds data;
    data.add(
        1, [](unsigned n) { return model_cost(n); }, true,
        [](LockstepRuns& runs) {
            for (std::size_t i = 0; i < runs.a.size(); ++i) runs.a[i] = runs.b[i] = 1'000'000;
        });
    BootstrapSettings settings{};
    settings.replicates = 2;
    settings.process_sd = 0.01;
    double sum = 0;
    const int seeds = 400;
    for (int seed = 1; seed <= seeds; ++seed) {
        settings.seed = static_cast<std::uint64_t>(seed);
        const Interval ci = judge_pairs(data.rounds, estimates_a(), settings).geomean_log_ratio_ci;
        const double sd = (ci.high - ci.low) / 2 / 1.959964;
        sum += sd * sd;
    }
    EXPECT_NEAR(sum / seeds / (0.01 * 0.01), 1, 0.25);
}

// The comparison takes the paired figures: rows, their verdicts, the geomean and the ratios.
TEST(ApplyPairs, TheComparisonShowsThePairedFigures) {
    Rounds data;
    data.add(4, 1.02);
    const PairedChanges changes = judge_pairs(data.rounds, estimates_a());
    SweepComparison comparison;
    comparison.counts.push_back({});
    comparison.counts.back().parties = 5;
    comparison.counts.push_back({});
    comparison.counts.back().parties = 21;  // not paired
    comparison.counts.back().change_percent = 3;
    apply_pairs(comparison, changes);
    EXPECT_TRUE(comparison.paired);
    EXPECT_EQ(comparison.paired_rounds, 1u);
    const CountComparison& five = comparison.counts[0];
    EXPECT_DOUBLE_EQ(*five.change_percent, percent(changes.counts[2].log_ratio));
    EXPECT_DOUBLE_EQ(five.change_ci_percent->low, percent(changes.counts[2].log_ratio_ci.low));
    EXPECT_TRUE(five.significant);
    EXPECT_FALSE(comparison.counts[1].change_percent);
    EXPECT_FALSE(comparison.counts[1].change_ci_percent);
    EXPECT_DOUBLE_EQ(*comparison.geomean_ratio, std::exp(changes.geomean_log_ratio));
    ASSERT_EQ(comparison.geomean_counts.size(), 18u);  // the counts of the pairs
    EXPECT_EQ(comparison.geomean_counts.front(), 3u);
    EXPECT_TRUE(comparison.geomean_significant);
    EXPECT_EQ(comparison.derivation_ratio, changes.derivation_ratio);

    // The same build: no change, and the geomean is not marked.
    Rounds same;
    same.add(4, 1.0);
    SweepComparison unchanged;
    apply_pairs(unchanged, judge_pairs(same.rounds, estimates_a()));
    ASSERT_TRUE(unchanged.geomean_ci);
    EXPECT_TRUE(unchanged.geomean_ci->contains(1));
    EXPECT_FALSE(unchanged.geomean_significant);
}

}  // namespace
}  // namespace kexbench::report
