#include "analysis/model_ratio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "analysis/comparison.hpp"
#include "analysis/student_t.hpp"
#include "noisy_sweeps.hpp"
#include "output/report_output.hpp"

namespace kexbench::report {
namespace {

using testing::constant_sweep;
using testing::noisy_sweep;
using testing::sweep_set_of;

double width(const Interval& interval) { return interval.high - interval.low; }

// A run's cost under the cost model with key generation a and derivation b.
auto cost(double a, double b) {
    return [a, b](unsigned n) { return a * n + b * n * (n - 1.0); };
}

// B's sweeps cost 1.1 times A's at every count, with noise as real sweeps have: sets of three and
// single sweeps both find the ratio for a and b, the single sweeps with wider intervals.
TEST(ModelRatio, NoisySweepsOfAKnownFactorShowItForBothCoefficients) {
    std::vector<Sweep> a, b;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        a.push_back(noisy_sweep(seed, 0.3));
        b.push_back(noisy_sweep(seed + 10, 0.3, 1.1));
    }
    const SweepComparison sets = compare_sides(sweep_set_of(a), sweep_set_of(b));
    const SweepComparison single = compare_sweeps(a[0], b[0]);
    for (const SweepComparison* c : {&sets, &single}) {
        SCOPED_TRACE(c == &sets ? "sets" : "single sweeps");
        ASSERT_TRUE(c->derivation_ratio_ci && c->key_generation_ratio_ci);
        EXPECT_NEAR(*c->derivation_ratio, 1.1, 0.03);
        EXPECT_TRUE(c->derivation_ratio_ci->contains(1.1));
        EXPECT_TRUE(c->key_generation_ratio_ci->contains(1.1));
        EXPECT_FALSE(c->derivation_ratio_ci->contains(1.0));
    }
    EXPECT_GT(width(*single.derivation_ratio_ci), width(*sets.derivation_ratio_ci));
}

// b differs, a does not: a known ratio per coefficient, exactly, from noise-free sets.
TEST(ModelRatio, EachCoefficientHasItsOwnRatio) {
    const std::vector<unsigned> counts{3, 5, 8, 12, 20};
    const Sweep a1 = constant_sweep(counts, cost(90e3, 100e3)),
                a2 = constant_sweep(counts, cost(91e3, 101e3));
    const Sweep b1 = constant_sweep(counts, cost(90e3, 80e3)),
                b2 = constant_sweep(counts, cost(91e3, 80.8e3));
    const SweepComparison c = compare_sides(sweep_set_of({a1, a2}), sweep_set_of({b1, b2}));
    ASSERT_TRUE(c.derivation_ratio && c.key_generation_ratio);
    EXPECT_NEAR(*c.derivation_ratio, 0.8, 1e-4);
    EXPECT_NEAR(*c.key_generation_ratio, 1.0, 1e-3);
    ASSERT_TRUE(c.derivation_ratio_ci);
    EXPECT_TRUE(c.derivation_ratio_ci->contains(0.8));
}

// Sets of two exact sweeps whose b differ by 1 % on each side: each side's log b has variance
// (ln 1.01)^2 / 2 over its sweeps, its mean (ln 1.01)^2 / 4; Welch gives 2 degrees of freedom,
// so the interval is the ratio times exp(+-t(2) ln 1.01 / sqrt 2).
TEST(ModelRatio, ASetsIntervalIsWelchsOnItsSweepsLogCoefficients) {
    const std::vector<unsigned> counts{3, 5, 8, 12, 20};
    const SweepComparison c =
        compare_sides(sweep_set_of({constant_sweep(counts, cost(90e3, 100e3)),
                                    constant_sweep(counts, cost(90e3, 101e3))}),
                      sweep_set_of({constant_sweep(counts, cost(90e3, 80e3)),
                                    constant_sweep(counts, cost(90e3, 80.8e3))}));
    ASSERT_TRUE(c.derivation_ratio && c.derivation_ratio_ci);
    const double half = 4.302653 * std::log(1.01) / std::sqrt(2.0);
    EXPECT_NEAR(c.derivation_ratio_ci->high / *c.derivation_ratio, std::exp(half), 1e-6);
    EXPECT_NEAR(c.derivation_ratio_ci->low / *c.derivation_ratio, std::exp(-half), 1e-6);
}

// One sweep per side: each side's log coefficient spreads by twice its fit's relative standard
// error (the one-sweep widening), and Welch combines the two.
TEST(ModelRatio, OneSweepsIntervalIsItsFitsStandardErrorWidenedTwice) {
    const Sweep a = noisy_sweep(4, 0.3), b = noisy_sweep(5, 0.3, 1.1);
    const SweepReport report_a = summarise_sweep(a), report_b = summarise_sweep(b);
    const SweepComparison c = compare_sweeps(a, b);
    ASSERT_TRUE(c.derivation_ratio_ci);
    const auto relative_variance = [](const CostModel& fit) {
        const double relative = 2 * *fit.derivation_standard_error / fit.derivation;
        return relative * relative;
    };
    const double va = relative_variance(report_a.model->fit);
    const double vb = relative_variance(report_b.model->fit);
    const double dof = (va + vb) * (va + vb) / (va * va / 16 + vb * vb / 16);  // 18 counts: 16 df
    const double half = two_sided_critical_value(dof) * std::sqrt(va + vb);
    EXPECT_NEAR(std::log(c.derivation_ratio_ci->high / *c.derivation_ratio), half, 1e-9);
}

// A set one of whose sweeps fits a negative a: the set's a is positive and has a ratio, but no
// spread of log a to give it an interval, and the reason names the sweep.
TEST(ModelRatio, ARatioWithoutAnIntervalSaysWhy) {
    const std::vector<unsigned> counts{3, 5, 8, 12, 20};
    const Sweep a1 = constant_sweep(counts, cost(90e3, 100e3)),
                a2 = constant_sweep(counts, cost(91e3, 101e3));
    const Sweep b1 = constant_sweep(counts, cost(150e3, 100e3)),
                b2 = constant_sweep(counts, cost(-10e3, 101e3));
    const SweepComparison c = compare_sides(sweep_set_of({a1, a2}), sweep_set_of({b1, b2}));
    ASSERT_TRUE(c.key_generation_ratio);
    EXPECT_FALSE(c.key_generation_ratio_ci);
    EXPECT_EQ(c.key_generation_no_interval,
              "sweep 2 of B has a <= 0 in its own fit, which has no log");
    EXPECT_TRUE(c.derivation_ratio_ci);
    EXPECT_EQ(c.derivation_no_interval, "");
}

// A count of a sweep whose runs all read 0 (a broken counter) is left out of that sweep's own
// fit, which keeps its interval; a sweep with too few counts to fit has none, and says so.
TEST(ModelRatio, ASweepsOwnFitLeavesOutAZeroCountAndNamesASweepItCannotFit) {
    const std::vector<unsigned> counts{3, 5, 8, 12, 20};
    const Sweep a1 = constant_sweep(counts, cost(90e3, 100e3)),
                a2 = constant_sweep(counts, cost(91e3, 101e3));
    const Sweep b1 = constant_sweep(counts, cost(90e3, 80e3));
    Sweep zero = constant_sweep(counts, cost(91e3, 80.8e3));
    std::fill(zero.results[2].cycles.begin(), zero.results[2].cycles.end(), 0);
    const SweepComparison kept = compare_sides(sweep_set_of({a1, a2}), sweep_set_of({b1, zero}));
    ASSERT_TRUE(kept.derivation_ratio_ci) << kept.derivation_no_interval;
    EXPECT_TRUE(kept.derivation_ratio_ci->contains(0.8));
    const Sweep short_b = constant_sweep({3, 5}, cost(91e3, 80.8e3));
    const SweepComparison cut = compare_sides(sweep_set_of({a1, a2}), sweep_set_of({b1, short_b}));
    EXPECT_FALSE(cut.derivation_ratio_ci);
    EXPECT_EQ(cut.derivation_no_interval,
              "sweep 2 of B has too few counts above 0 to fit its own model");
}

TEST(ModelRatio, NoRatioWithoutAFit) {
    const Sweep a = constant_sweep({3, 4}, [](unsigned n) { return 1000.0 * n; });
    const SweepComparison c = compare_sweeps(a, a);
    EXPECT_FALSE(c.derivation_ratio);
    EXPECT_FALSE(c.derivation_ratio_ci);
    EXPECT_FALSE(c.key_generation_ratio);
}

// A side whose costs grow as N^3 does not follow the model: its ratios are flagged, in text too.
TEST(ModelRatio, AnUntrustworthyModelIsSaidNextToTheRatios) {
    const std::vector<unsigned> counts{3, 5, 8, 12, 20};
    const Sweep good =
        constant_sweep(counts, [](unsigned n) { return 9e4 * n + 1e5 * n * (n - 1.0); });
    const Sweep cubic = constant_sweep(counts, [](unsigned n) { return 1e4 * n * n * n; });
    EXPECT_TRUE(compare_sweeps(good, good).models_trustworthy);
    const SweepComparison c = compare_sweeps(good, cubic);
    EXPECT_FALSE(c.models_trustworthy);
    const std::string text = render_comparison_report(c, "a", "b", OutputFormat::text);
    EXPECT_NE(text.find("NOT TRUSTWORTHY: a side's model"), std::string::npos) << text;
}

}  // namespace
}  // namespace kexbench::report
