// Decides whether a fitted cost model describes its data well enough to quote a and b.
// Offers distrust_reasons() and the thresholds it applies.
#pragma once

#include <string>
#include <vector>

#include "analysis/cost_model.hpp"

namespace kexbench::report {

// Sweeps of one build whose b lands within a few % of the build's typical b keep every relative
// residual within 9 % and R^2 above 0.995; those whose b is off by 10-15 % (whole stretches of
// counts in a slow host phase) have a residual of 14 % or more.
inline constexpr double kTrustworthyMinR2 = 0.99;
inline constexpr double kTrustworthyMaxResidualPercent = 12.0;

// Why the fit should not be quoted, one short phrase per reason ("a is negative", ...); empty
// when it can be.
std::vector<std::string> distrust_reasons(const CostModel& fit);

}  // namespace kexbench::report
