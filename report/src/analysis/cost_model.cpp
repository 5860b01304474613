#include "cost_model.hpp"

#include <cmath>

namespace kexbench::report {

std::optional<CostModel> fit_cost_model(std::span<const ModelPoint> points) {
    if (points.size() < kMinPartyCountsForFit) return std::nullopt;

    // Normal equations for the regressors x1 = N (key generations) and x2 = N(N-1) (derivations).
    using Wide = long double;
    Wide s11 = 0, s12 = 0, s22 = 0, t1 = 0, t2 = 0, sum_y = 0;
    for (const ModelPoint& p : points) {
        const Wide x1 = p.parties;
        const Wide x2 = x1 * (x1 - 1);
        const Wide y = p.cycles;
        s11 += x1 * x1;
        s12 += x1 * x2;
        s22 += x2 * x2;
        t1 += x1 * y;
        t2 += x2 * y;
        sum_y += y;
    }
    const Wide determinant = s11 * s22 - s12 * s12;
    if (!(determinant > 0)) return std::nullopt;

    CostModel model;
    model.key_generation_per_party = static_cast<double>((t1 * s22 - t2 * s12) / determinant);
    model.derivation = static_cast<double>((s11 * t2 - s12 * t1) / determinant);

    const Wide mean_y = sum_y / static_cast<Wide>(points.size());
    Wide ss_res = 0, ss_tot = 0, worst = -1;
    for (const ModelPoint& p : points) {
        const Wide residual = static_cast<Wide>(p.cycles) - model.predict(p.parties);
        ss_res += residual * residual;
        ss_tot += (p.cycles - mean_y) * (p.cycles - mean_y);
        if (p.cycles != 0) {
            const Wide relative = residual / static_cast<Wide>(p.cycles) * 100;
            if (std::fabs(relative) > worst) {
                worst = std::fabs(relative);
                model.max_residual_percent = static_cast<double>(relative);
                model.max_residual_parties = p.parties;
            }
        }
    }
    if (ss_tot > 0) model.r2 = static_cast<double>(1 - ss_res / ss_tot);
    return model;
}

}  // namespace kexbench::report
