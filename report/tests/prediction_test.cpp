// The whole setup's predicted cost and its interval, on data whose model is known: the coverage
// of the one-fit interval over many noisy sweeps, and a set's interval from its sweeps' fits.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/cost_model.hpp"
#include "analysis/student_t.hpp"
#include "analysis/sweep_report.hpp"
#include "noisy_sweeps.hpp"

namespace kexbench::report {
namespace {

double setup_cost(double a, double b, double n) { return a * n + b * n * (n - 1); }

// A one-fit model with the regression's covariance and no widening: its nominal 95 %.
ModelSummary unwidened(const CostModel& fit) {
    ModelSummary model;
    model.fit = fit;
    model.covariance = CoefficientCovariance{
        *fit.key_generation_standard_error * *fit.key_generation_standard_error,
        *fit.derivation_standard_error * *fit.derivation_standard_error,
        *fit.coefficient_covariance,
        two_sided_critical_value(static_cast<double>(fit.degrees_of_freedom))};
    return model;
}

// Counts 3..12 with independent 1 % multiplicative noise, predicted at 20 and 100: the interval
// holds the true cost close to 95 % of the time; without the covariance of a and b, which pull
// against each other, it would hold it nearly always.
TEST(Prediction, OneFitIntervalCoversTheTrueCostAtItsLevel) {
    const double a = 90'000, b = 120'000;
    std::mt19937_64 random(2027);
    std::normal_distribution<double> noise(0, 0.01);
    for (const unsigned at : {20u, 100u}) {
        int covered = 0;
        const int trials = 2000;
        for (int t = 0; t < trials; ++t) {
            std::vector<ModelPoint> points;
            for (unsigned n = 3; n <= 12; ++n)
                points.push_back({n, setup_cost(a, b, n) * std::exp(noise(random))});
            const auto fit = fit_cost_model(points);
            ASSERT_TRUE(fit && fit->coefficient_covariance);
            const Prediction p = predict_setup(unwidened(*fit), at);
            ASSERT_TRUE(p.ci);
            covered += p.ci->contains(setup_cost(a, b, at)) ? 1 : 0;
        }
        SCOPED_TRACE(at);
        EXPECT_GT(covered, trials * 0.93);
        EXPECT_LT(covered, trials * 0.97);
    }
}

// The covariance the fit gives is sigma^2 (X'WX)^-1's off-diagonal: checked against the
// variance of a known combination, a + b (N = 2 predicts 2a + 2b).
TEST(Prediction, CovarianceIsTheFitsOwn) {
    std::vector<ModelPoint> points;
    const double wobble[] = {1.01, 0.99, 1.02, 0.98, 1.0, 1.01, 0.995};
    for (unsigned n = 3; n <= 9; ++n) points.push_back({n, setup_cost(5, 7, n) * wobble[n - 3]});
    const auto fit = fit_cost_model(points);
    ASSERT_TRUE(fit && fit->coefficient_covariance);
    // By hand: the weighted normal equations' inverse times sigma^2.
    long double s11 = 0, s12 = 0, s22 = 0, ss = 0;
    for (const ModelPoint& p : points) {
        const long double x1 = p.parties, x2 = x1 * (x1 - 1), w = 1 / (p.cycles * p.cycles);
        s11 += w * x1 * x1;
        s12 += w * x1 * x2;
        s22 += w * x2 * x2;
        const long double r = p.cycles - fit->predict(p.parties);
        ss += w * r * r;
    }
    const long double sigma2 = ss / (points.size() - 2), det = s11 * s22 - s12 * s12;
    EXPECT_NEAR(*fit->coefficient_covariance, static_cast<double>(-sigma2 * s12 / det),
                1e-9 * std::fabs(static_cast<double>(sigma2 * s12 / det)));
    EXPECT_LT(*fit->coefficient_covariance, 0);  // a and b pull against each other
}

// A set: the interval is the t interval of the sweeps' own predictions around the fit's.
TEST(Prediction, SetIntervalIsTheSweepsPredictionsSpread) {
    const double factors[] = {0.99, 1.0, 1.015};
    std::vector<Sweep> sweeps;
    for (int i = 0; i < 3; ++i) {
        // Each sweep exact, with its own a and b: a moves against b.
        const double a = 80'000 * (2 - factors[i]), b = 80'000 * factors[i];
        sweeps.push_back(testing::constant_sweep({3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                                 [&](unsigned n) { return setup_cost(a, b, n); }));
    }
    const SweepReport report = summarise_side(testing::sweep_set_of(sweeps));
    ASSERT_TRUE(report.model);
    const unsigned at = 50;
    std::vector<double> predictions;
    for (const double f : factors)
        predictions.push_back(setup_cost(80'000 * (2 - f), 80'000 * f, at));
    double mean = 0, squares = 0;
    for (const double p : predictions) mean += p / 3;
    for (const double p : predictions) squares += (p - mean) * (p - mean);
    const double half = two_sided_critical_value(2) * std::sqrt(squares / 2 / 3);
    const Prediction p = predict_setup(*report.model, at);
    ASSERT_TRUE(p.ci);
    EXPECT_NEAR(p.ci->high - p.cycles, half, 1e-3 * half);
    EXPECT_NEAR(p.cycles - p.ci->low, half, 1e-3 * half);
}

// --fit-counts: the model of counts 3..12 alone, where count 20 runs 10 % over the model.
TEST(Prediction, RefitKeepsOnlyTheCountsInRange) {
    std::vector<unsigned> counts;
    for (unsigned n = 3; n <= 20; ++n) counts.push_back(n);
    const Sweep sweep = testing::constant_sweep(
        counts, [](unsigned n) { return setup_cost(90'000, 120'000, n) * (n == 20 ? 1.1 : 1.0); });
    SweepReport report = summarise_side(testing::sweep_set_of({sweep}));
    ASSERT_TRUE(report.model);
    EXPECT_GT(std::fabs(report.model->fit.derivation / 120'000 - 1), 1e-4);
    refit_on_counts(report, {3, 12});
    ASSERT_TRUE(report.model);
    EXPECT_NEAR(report.model->fit.derivation, 120'000, 1);
    EXPECT_NEAR(report.model->fit.key_generation_per_party, 90'000, 1);
    EXPECT_EQ(report.counts.size(), 18u);  // every count still in the table
    refit_on_counts(report, {19, 20});     // two counts cannot be fitted
    EXPECT_FALSE(report.model);
}

}  // namespace
}  // namespace kexbench::report
