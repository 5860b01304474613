// Least-squares fit, without intercept, of cycles(N) = a*N + b*N*(N-1) to per-party-count medians:
// a is one party's key generation, b one derivation. Offers fit_cost_model().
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

struct CostModel {
    double key_generation_per_party = 0;  // a
    double derivation = 0;                // b
    std::optional<double> r2;             // 1 - SS_res / SS_tot; undefined when SS_tot is 0
    // Signed (measured - fitted) / measured in %, the one largest in magnitude; undefined when
    // every measured median is 0.
    std::optional<double> max_residual_percent;
    unsigned max_residual_parties = 0;

    double predict(double parties) const {
        return key_generation_per_party * parties + derivation * parties * (parties - 1);
    }
};

// Nothing when there are fewer than kMinPartyCountsForFit points. Party counts must be distinct.
std::optional<CostModel> fit_cost_model(std::span<const ModelPoint> points);

}  // namespace kexbench::report
