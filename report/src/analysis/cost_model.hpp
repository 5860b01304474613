// Least-squares fit, without intercept, of cycles(N) = a*N + b*N*(N-1) to per-party-count cost
// estimates: a is one party's key generation, b one derivation. Offers fit_cost_model().
#pragma once

#include <cstddef>
#include <optional>
#include <span>

namespace kexbench::report {

// Two parameters from two counts would fit exactly and leave R^2 meaningless.
inline constexpr std::size_t kMinPartyCountsForFit = 3;

struct ModelPoint {
    unsigned parties = 0;
    double cycles = 0;
};

enum class FitWeights {
    // Each point weighs 1 / cycles^2: the host's noise is multiplicative, so relative residuals
    // are what the points share, and N = 20 no longer drowns N = 3.
    relative,
    equal,  // ordinary least squares
};

struct CostModel {
    double key_generation_per_party = 0;  // a
    double derivation = 0;                // b
    std::optional<double> r2;             // 1 - SS_res / SS_tot; undefined when SS_tot is 0
    // Signed (measured - fitted) / measured in %, the one largest in magnitude; undefined when
    // every measured figure is 0.
    std::optional<double> max_residual_percent;
    unsigned max_residual_parties = 0;
    // Root mean square of the relative residuals (measured - fitted) / measured with n - 2
    // degrees of freedom, and the regression standard errors of a and b that follow from it;
    // undefined with only two points' worth of freedom or a zero measured figure.
    std::optional<double> relative_residual_sd;
    std::optional<double> key_generation_standard_error;
    std::optional<double> derivation_standard_error;
    // Their covariance, from the same sigma^2 (X'WX)^-1: a prediction at N needs it, since a and b
    // of one fit pull against each other (a larger a goes with a smaller b).
    std::optional<double> coefficient_covariance;
    std::size_t degrees_of_freedom = 0;  // points - 2

    double predict(double parties) const {
        return key_generation_per_party * parties + derivation * parties * (parties - 1);
    }
};

// Nothing when there are fewer than kMinPartyCountsForFit points or, with relative weights, a
// point is not positive. Party counts must be distinct.
std::optional<CostModel> fit_cost_model(std::span<const ModelPoint> points,
                                        FitWeights weights = FitWeights::relative);

}  // namespace kexbench::report
