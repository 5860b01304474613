#include "analysis/cost_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kexbench::report {
namespace {

std::vector<ModelPoint> exact_medians(double a, double b, const std::vector<unsigned>& counts) {
    std::vector<ModelPoint> points;
    for (const unsigned n : counts)
        points.push_back({n, a * n + b * static_cast<double>(n) * (n - 1)});
    return points;
}

struct Known {
    double a, b;
    std::vector<unsigned> counts;
};

TEST(CostModel, RecoversKnownCoefficientsFromExactMedians) {
    const std::vector<Known> cases{
        {120000, 131000, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {0, 1, {2, 5, 9}},
        {500000, -10, {1, 2, 3}},
        {25, 250000, {64, 128, 256}},
    };
    for (const Known& c : cases) {
        const auto model = fit_cost_model(exact_medians(c.a, c.b, c.counts));
        ASSERT_TRUE(model.has_value());
        EXPECT_NEAR(model->key_generation_per_party, c.a, 1e-6 * (1 + std::abs(c.a)));
        EXPECT_NEAR(model->derivation, c.b, 1e-6 * (1 + std::abs(c.b)));
        ASSERT_TRUE(model->r2.has_value());
        EXPECT_NEAR(*model->r2, 1, 1e-12);
        ASSERT_TRUE(model->max_residual_percent.has_value());
        EXPECT_NEAR(*model->max_residual_percent, 0, 1e-9);
    }
}

TEST(CostModel, ReportsTheFitQualityOfImperfectMedians) {
    // y = 10 N + 1 N(N-1) + r with r = (3, -3, 1), which is orthogonal to both regressors:
    // the fit is a = 10, b = 1 exactly, SS_res = 19, SS_tot = 312.
    const std::vector<ModelPoint> points{{1, 13}, {2, 19}, {3, 37}};
    const auto model = fit_cost_model(points, FitWeights::equal);
    ASSERT_TRUE(model.has_value());
    EXPECT_NEAR(model->key_generation_per_party, 10, 1e-9);
    EXPECT_NEAR(model->derivation, 1, 1e-9);
    EXPECT_NEAR(*model->r2, 1 - 19.0 / 312, 1e-12);
    EXPECT_NEAR(*model->max_residual_percent, 3.0 / 13 * 100, 1e-9);  // measured above the fit
    EXPECT_EQ(model->max_residual_parties, 1u);
    EXPECT_NEAR(model->predict(4), 10 * 4 + 1 * 12, 1e-9);
}

TEST(CostModel, KeepsTheSignOfTheLargestResidual) {
    std::vector<ModelPoint> points = exact_medians(1000, 5000, {3, 5, 8, 12, 16, 20});
    points[0].cycles *= 0.97;  // the smallest count measured 3 % low
    const auto model = fit_cost_model(points, FitWeights::equal);
    ASSERT_TRUE(model.has_value());
    EXPECT_EQ(model->max_residual_parties, 3u);
    EXPECT_NEAR(*model->max_residual_percent, -2.785, 0.001);  // numpy's lstsq agrees
    EXPECT_LT(*model->r2, 1);
}

// Relative weights minimise the sum of ((y - fit) / y)^2: ordinary least squares of 1 on
// (N / y, N (N - 1) / y). For (1, 1), (2, 2), (3, 6) those rows are (1, 0), (1, 1), (0.5, 1):
// X'X = [[2.25, 1.5], [1.5, 2]], X'1 = [2.5, 2], so a = 8/9 and b = 1/3. Weights 1/y would give
// a = 8/11, b = 6/11; equal weights a = 10/19, b = 27/38.
TEST(CostModel, RelativeWeightsAreOneOverTheSquare) {
    const std::vector<ModelPoint> points{{1, 1}, {2, 2}, {3, 6}};
    const auto relative = fit_cost_model(points, FitWeights::relative);
    ASSERT_TRUE(relative.has_value());
    EXPECT_NEAR(relative->key_generation_per_party, 8.0 / 9, 1e-12);
    EXPECT_NEAR(relative->derivation, 1.0 / 3, 1e-12);
    const auto equal = fit_cost_model(points, FitWeights::equal);
    EXPECT_NEAR(equal->key_generation_per_party, 10.0 / 19, 1e-12);
    EXPECT_NEAR(equal->derivation, 27.0 / 38, 1e-12);
}

TEST(CostModel, DeclinesWithTooFewPartyCounts) {
    EXPECT_FALSE(fit_cost_model({}).has_value());
    EXPECT_FALSE(fit_cost_model(exact_medians(1, 2, {3})).has_value());
    EXPECT_FALSE(fit_cost_model(exact_medians(1, 2, {3, 4})).has_value());
    EXPECT_TRUE(fit_cost_model(exact_medians(1, 2, {3, 4, 5})).has_value());
}

TEST(CostModel, LeavesRSquaredUndefinedWhenAllMediansAreEqual) {
    const std::vector<ModelPoint> points{{3, 500}, {4, 500}, {5, 500}};
    const auto model = fit_cost_model(points, FitWeights::equal);
    ASSERT_TRUE(model.has_value());
    EXPECT_FALSE(model->r2.has_value());
}

}  // namespace
}  // namespace kexbench::report
