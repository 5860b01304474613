/*
 * Tests a cost model's coefficients and goodness of fit independently, so one fit can collect
 * several reasons.
 */
#include "analysis/model_trust.hpp"

#include <cmath>
#include <cstdio>

namespace kexbench::report {
namespace {

std::string fixed(double value, int decimals) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

}  // namespace

std::vector<std::string> distrust_reasons(const CostModel& fit) {
    std::vector<std::string> reasons;
    // Zero is accepted for a but not for b.
    if (fit.key_generation_per_party < 0) reasons.push_back("a is negative");
    if (fit.derivation <= 0) reasons.push_back("b is not positive");
    // A fit without this statistic is not faulted for it.
    if (fit.r2 && *fit.r2 < kTrustworthyMinR2)
        reasons.push_back("R^2 " + fixed(*fit.r2, 4) + " is below " + fixed(kTrustworthyMinR2, 3));
    // The limit applies to the size of the residual, while the message keeps its sign: -14.2 is
    // reported as "-14.2%".
    if (fit.max_residual_percent &&
        std::fabs(*fit.max_residual_percent) > kTrustworthyMaxResidualPercent)
        reasons.push_back("a residual of " + fixed(*fit.max_residual_percent, 1) +
                          "% at N = " + std::to_string(fit.max_residual_parties) + " exceeds " +
                          fixed(kTrustworthyMaxResidualPercent, 0) + "%");
    return reasons;
}

}  // namespace kexbench::report
