/*
 * Solves the two normal equations of a weighted least-squares fit in closed form, then goes over
 * the points a second time to measure how well the result holds. The first pass only gathers sums.
 * The second reads the coefficients through predict(), so both must be set before it starts.
 */
#include "analysis/cost_model.hpp"

#include <cmath>

namespace kexbench::report {

std::optional<CostModel> fit_cost_model(std::span<const ModelPoint> points, FitWeights weights) {
    if (points.size() < kMinPartyCountsForFit) return std::nullopt;

    // Weighted normal equations for the regressors x1 = N (key generations) and
    // x2 = N(N-1) (derivations).
    using Wide = long double;
    Wide s11 = 0, s12 = 0, s22 = 0, t1 = 0, t2 = 0, sum_y = 0;
    for (const ModelPoint& p : points) {
        const Wide x1 = p.parties;
        const Wide x2 = x1 * (x1 - 1);
        const Wide y = p.cycles;
        // The negated test also catches NaN; 1 / (y * y) would otherwise turn a zero figure into
        // an infinite weight.
        if (weights == FitWeights::relative && !(y > 0)) return std::nullopt;
        const Wide w = weights == FitWeights::relative ? 1 / (y * y) : 1;
        s11 += w * x1 * x1;
        s12 += w * x1 * x2;
        s22 += w * x2 * x2;
        t1 += w * x1 * y;
        t2 += w * x2 * y;
        sum_y += y;
    }
    // Zero when one party count is all there is: three points at N = 3 with equal weights give s11
    // = 27, s12 = 54, s22 = 108, and 27 * 108 - 54 * 54 = 0.
    const Wide determinant = s11 * s22 - s12 * s12;
    if (!(determinant > 0)) return std::nullopt;

    CostModel model;
    model.key_generation_per_party = static_cast<double>((t1 * s22 - t2 * s12) / determinant);
    model.derivation = static_cast<double>((s11 * t2 - s12 * t1) / determinant);
    model.degrees_of_freedom = points.size() - 2;

    const Wide mean_y = sum_y / static_cast<Wide>(points.size());
    // worst starts below zero so that a perfect fit still records a largest residual, of 0 %.
    Wide ss_res = 0, ss_tot = 0, worst = -1, weighted_ss = 0, relative_ss = 0;
    bool all_positive = true;
    for (const ModelPoint& p : points) {
        const Wide residual = static_cast<Wide>(p.cycles) - model.predict(p.parties);
        ss_res += residual * residual;
        ss_tot += (p.cycles - mean_y) * (p.cycles - mean_y);
        weighted_ss += weights == FitWeights::relative
                           ? residual * residual / (static_cast<Wide>(p.cycles) * p.cycles)
                           : residual * residual;
        if (p.cycles != 0) {
            const Wide relative = residual / static_cast<Wide>(p.cycles);
            relative_ss += relative * relative;
            if (std::fabs(relative) * 100 > worst) {
                worst = std::fabs(relative) * 100;
                model.max_residual_percent = static_cast<double>(relative * 100);
                model.max_residual_parties = p.parties;
            }
        } else {
            all_positive = false;
        }
    }
    if (ss_tot > 0) model.r2 = static_cast<double>(1 - ss_res / ss_tot);

    // At least 1, since fewer than three points returned early.
    const auto dof = static_cast<Wide>(model.degrees_of_freedom);
    if (all_positive)
        model.relative_residual_sd = static_cast<double>(std::sqrt(relative_ss / dof));
    // Covariance of (a, b): sigma^2 (X'WX)^-1, with sigma^2 the weighted residual variance.
    const Wide sigma2 = weighted_ss / dof;
    // Inverting a 2x2 matrix swaps its diagonal, so a's variance takes s22 and b's takes s11.
    model.key_generation_standard_error =
        static_cast<double>(std::sqrt(sigma2 * s22 / determinant));
    model.derivation_standard_error = static_cast<double>(std::sqrt(sigma2 * s11 / determinant));
    model.coefficient_covariance = static_cast<double>(-sigma2 * s12 / determinant);
    return model;
}

}  // namespace kexbench::report
