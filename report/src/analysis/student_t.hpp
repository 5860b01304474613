// Quantiles of Student's t distribution, for confidence intervals from few replicates.
// Offers student_t_quantile() and kConfidenceLevel, the level of every interval the report prints
// (confidence_label(): as its text says it).
#pragma once

#include <string>

namespace kexbench::report {

inline constexpr double kConfidenceLevel = 0.95;

// The level as the report's text says it: "95%".
std::string confidence_label();

// The value t with P(T <= t) = probability for T ~ t(degrees_of_freedom); degrees_of_freedom > 0
// (fractional values, as Welch's approximation gives, are fine), 0 < probability < 1.
double student_t_quantile(double probability, double degrees_of_freedom);

// The two-sided kConfidenceLevel critical value: student_t_quantile(0.975, df).
double two_sided_critical_value(double degrees_of_freedom);

}  // namespace kexbench::report
