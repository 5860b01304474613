#include "analysis/sweep_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "analysis/model_trust.hpp"
#include "analysis/student_t.hpp"
#include "noisy_sweeps.hpp"

namespace kexbench::report {
namespace {

using testing::constant_sweep;
using testing::model_cost;
using testing::noisy_sweep;
using testing::sweep_set_of;

const std::vector<unsigned> kCounts{3, 4, 5, 6, 7, 8};

TEST(StudentT, QuantilesMatchTheTables) {
    const std::vector<std::pair<double, double>> cases{
        {1, 12.706205}, {2, 4.302653}, {4, 2.776445}, {10, 2.228139}, {1e6, 1.959966}};
    for (const auto& [dof, t] : cases) EXPECT_NEAR(two_sided_critical_value(dof), t, 1e-6) << dof;
    EXPECT_NEAR(student_t_quantile(0.05, 4), -2.131847, 1e-6);
    EXPECT_NEAR(student_t_quantile(0.995, 30), 2.749996, 1e-6);
    EXPECT_NEAR(student_t_quantile(0.9995, 3), 12.923979, 1e-6);
}

// With 1 and 2 degrees of freedom the quantile has a closed form, which checks the far tails
// and fractional probabilities that no printed table holds.
TEST(StudentT, QuantilesMatchTheClosedFormsForOneAndTwoDegrees) {
    const double pi = std::acos(-1.0);
    EXPECT_NEAR(student_t_quantile(0.5, 1), 0, 1e-12);
    EXPECT_NEAR(student_t_quantile(0.5, 2), 0, 1e-12);
    for (const double p : {0.6, 0.975, 0.999, 1 - 1e-9, 1e-7}) {
        // tan(pi (p - 1/2)) = cot(pi (1 - p)), where 1 - p is exact and p - 1/2 is not.
        const double one = p > 0.5 ? 1 / std::tan(pi * (1 - p)) : std::tan(pi * (p - 0.5));
        EXPECT_NEAR(student_t_quantile(p, 1) / one, 1, 1e-9) << p;
        const double two = (2 * p - 1) / std::sqrt(2 * p * (1 - p));
        EXPECT_NEAR(student_t_quantile(p, 2) / two, 1, 1e-9) << p;
    }
    // Welch's degrees are fractional: the quantile lies between its integer neighbours'.
    EXPECT_LT(two_sided_critical_value(2.5), two_sided_critical_value(2));
    EXPECT_GT(two_sided_critical_value(2.5), two_sided_critical_value(3));
    EXPECT_THROW(student_t_quantile(1, 3), std::invalid_argument);
    EXPECT_THROW(student_t_quantile(0.5, 0), std::invalid_argument);
}

// Three sweeps of one exact model, each 10 % slower than the one before.
TEST(SummariseSide, ASetWhoseSweepsDifferByAKnownFactor) {
    std::vector<Sweep> sweeps;
    for (const double factor : {1.0, 1.1, 1.21})
        sweeps.push_back(
            constant_sweep(kCounts, [&](unsigned n) { return model_cost(n, factor); }));
    const SweepReport report = summarise_side(sweep_set_of(sweeps));
    EXPECT_EQ(report.sweeps, 3u);
    // The log estimates are 0, ln 1.1, 2 ln 1.1 above the model: mean ln 1.1, sd ln 1.1.
    const double half = 4.302653 * std::log(1.1) / std::sqrt(3.0);
    for (const CountSummary& count : report.counts) {
        const double centre = model_cost(count.parties, 1.1);
        EXPECT_NEAR(count.estimate / centre, 1, 1e-6);
        ASSERT_TRUE(count.estimate_ci);
        EXPECT_NEAR(count.estimate_ci->low / centre, std::exp(-half), 1e-6);
        EXPECT_NEAR(count.estimate_ci->high / centre, std::exp(half), 1e-6);
        EXPECT_EQ(count.stats.runs, 3 * 200u);
        EXPECT_TRUE(count.steady);
    }
    ASSERT_TRUE(report.model);
    EXPECT_NEAR(report.model->fit.derivation / (80'000 * 1.1), 1, 1e-5);
    // b of the sweeps: 80k, 88k, 96.8k; t(2) * sd / sqrt(3) either side.
    const double sd = std::sqrt((std::pow(80 - 88.266667, 2) + std::pow(88 - 88.266667, 2) +
                                 std::pow(96.8 - 88.266667, 2)) /
                                2) *
                      1000;
    EXPECT_NEAR(report.model->derivation_ci->high - report.model->fit.derivation,
                4.302653 * sd / std::sqrt(3.0), 1);
    EXPECT_TRUE(report.model->trustworthy);
}

// Three exact sweeps whose a is 80k, 88k and 96.8k and whose b stays 80k: a's interval has the
// width of a's spread, b's none.
TEST(SummariseSide, ASetsIntervalForEachCoefficientComesFromItsOwnSpread) {
    std::vector<Sweep> sweeps;
    for (const double factor : {1.0, 1.1, 1.21})
        sweeps.push_back(constant_sweep(
            kCounts, [&](unsigned n) { return 80'000.0 * factor * n + 80'000.0 * n * (n - 1); }));
    const SweepReport report = summarise_side(sweep_set_of(sweeps));
    ASSERT_TRUE(report.model && report.model->key_generation_ci && report.model->derivation_ci);
    const double sd = std::sqrt((std::pow(80 - 88.266667, 2) + std::pow(88 - 88.266667, 2) +
                                 std::pow(96.8 - 88.266667, 2)) /
                                2) *
                      1000;
    const ModelSummary& model = *report.model;
    EXPECT_NEAR(model.key_generation_ci->high - model.fit.key_generation_per_party,
                4.302653 * sd / std::sqrt(3.0), 5);
    EXPECT_NEAR(model.fit.key_generation_per_party - model.key_generation_ci->low,
                4.302653 * sd / std::sqrt(3.0), 5);
    EXPECT_LT(model.derivation_ci->high - model.fit.derivation, 5);  // whole cycles only
}

// One sweep: each count's interval is the model's relative residual scatter, t(n - 2) and
// widened twice, on either side in log terms; b's is twice its regression interval.
TEST(SummariseSide, OneSweepTakesItsIntervalsFromTheScatterAroundTheModel) {
    const SweepReport report = summarise_sweep(noisy_sweep(5, 1.0));
    ASSERT_TRUE(report.model);
    const CostModel& fit = report.model->fit;
    const double t = 2.119905;  // t(0.975, 16)
    const double half = t * 2 * *fit.relative_residual_sd;
    for (const CountSummary& count : report.counts) {
        ASSERT_TRUE(count.estimate_ci);
        EXPECT_NEAR(std::log(count.estimate_ci->high / count.estimate), half, 1e-9);
        EXPECT_NEAR(std::log(count.estimate / count.estimate_ci->low), half, 1e-9);
    }
    EXPECT_NEAR(report.model->derivation_ci->high - fit.derivation,
                t * 2 * *fit.derivation_standard_error, 1e-6);
    EXPECT_TRUE(report.model->trustworthy);
}

TEST(SummariseSide, MarksAShiftedCountUnsteady) {
    Sweep sweep = constant_sweep(
        kCounts, [](unsigned n) { return model_cost(n); }, 1000);
    for (std::size_t i = 500; i < 1000; ++i)
        sweep.results[2].cycles[i] += sweep.results[2].cycles[i] / 10;
    const SweepReport report = summarise_sweep(sweep);
    for (const CountSummary& count : report.counts)
        EXPECT_EQ(count.steady, count.parties != 5) << count.parties;
}

// The thresholds themselves, on either side of each: a residual counts by its size whatever its
// sign, and R^2 must reach 0.99.
TEST(ModelTrust, AppliesEachThresholdWhateverTheSign) {
    struct Case {
        const char* name;
        double a, b, r2, residual;
        std::string reason;  // empty: trustworthy
    };
    const std::vector<Case> cases{
        {"a good fit", 80e3, 80e3, 0.999, 3.0, ""},
        {"a residual just within", 80e3, 80e3, 0.999, 11.9, ""},
        {"a negative residual just within", 80e3, 80e3, 0.999, -11.9, ""},
        {"a residual beyond", 80e3, 80e3, 0.999, 12.5, "a residual of 12.5% at N = 7 exceeds 12%"},
        {"a negative residual beyond", 80e3, 80e3, 0.999, -25.0,
         "a residual of -25.0% at N = 7 exceeds 12%"},
        {"R^2 at the threshold", 80e3, 80e3, 0.99, 3.0, ""},
        {"R^2 below", 80e3, 80e3, 0.95, 3.0, "R^2 0.9500 is below 0.990"},
        {"a zero a is allowed", 0, 80e3, 0.999, 3.0, ""},
        {"a zero b is not", 80e3, 0, 0.999, 3.0, "b is not positive"},
    };
    for (const Case& c : cases) {
        CostModel fit;
        fit.key_generation_per_party = c.a;
        fit.derivation = c.b;
        fit.r2 = c.r2;
        fit.max_residual_percent = c.residual;
        fit.max_residual_parties = 7;
        std::string reasons;
        for (const std::string& reason : distrust_reasons(fit)) reasons += reason;
        EXPECT_EQ(reasons, c.reason) << c.name;
    }
}

TEST(ModelTrust, DistrustsNegativeCoefficientsPoorFitsAndLargeResiduals) {
    struct Case {
        std::string name;
        double (*cost)(unsigned);
        std::string reason;  // empty: trustworthy
    };
    const std::vector<Case> cases{
        {"exact", [](unsigned n) { return model_cost(n); }, ""},
        {"negative a", [](unsigned n) { return -50'000.0 * n + 80'000.0 * n * (n - 1); },
         "a is negative"},
        {"one count 40 % slow", [](unsigned n) { return model_cost(n) * (n == 3 ? 1.4 : 1.0); },
         "residual"},
    };
    for (const Case& c : cases) {
        const SweepReport report = summarise_sweep(constant_sweep(kCounts, c.cost));
        ASSERT_TRUE(report.model) << c.name;
        EXPECT_EQ(report.model->trustworthy, c.reason.empty()) << c.name;
        std::string reasons;
        for (const std::string& r : report.model->distrust_reasons) reasons += r + "; ";
        if (!c.reason.empty()) {
            EXPECT_NE(reasons.find(c.reason), std::string::npos) << reasons;
        }
    }
}

}  // namespace
}  // namespace kexbench::report
