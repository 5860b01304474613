// Decides whether a fitted cost model describes its data well enough to quote a and b.
// Offers distrust_reasons() and the thresholds it applies.
#pragma once

#include <string>
#include <vector>

#include "cost_model.hpp"

namespace kexbench::report {

// Healthy sweeps of one build stay well inside both (see the estimator study); a sweep whose
// counts ran in different host phases does not.
inline constexpr double kTrustworthyMinR2 = 0.999;
inline constexpr double kTrustworthyMaxResidualPercent = 8.0;

// Why the fit should not be quoted, one short phrase per reason ("a is negative", ...); empty
// when it can be.
std::vector<std::string> distrust_reasons(const CostModel& fit);

}  // namespace kexbench::report
