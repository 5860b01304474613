// Compares two sweeps per party count, benchstat-style: medians, change and Mann-Whitney p-value.
// Offers compare_sweeps(); counts present in only one sweep are listed, not dropped.
#pragma once

#include <optional>
#include <vector>

#include "result_dir.hpp"

namespace kexbench::report {

// A change counts only when the samples differ at this level.
inline constexpr double kSignificanceLevel = 0.05;

struct CountComparison {
    unsigned parties = 0;
    double median_a = 0;
    double median_b = 0;
    std::optional<double> change_percent;  // (B - A) / A; undefined when median A is 0
    double p_value = 1;
    bool significant = false;  // p < kSignificanceLevel
};

struct OneSidedCount {
    unsigned parties = 0;
    double median = 0;
};

struct SweepComparison {
    std::vector<CountComparison> counts;  // party counts in both sweeps, ascending
    std::vector<OneSidedCount> only_in_a;
    std::vector<OneSidedCount> only_in_b;
    // Geometric means over `counts`; undefined when there are none or a median is 0.
    std::optional<double> geomean_ratio;  // of median B / median A
    std::optional<double> geomean_median_a;
    std::optional<double> geomean_median_b;
};

SweepComparison compare_sweeps(const Sweep& a, const Sweep& b);

}  // namespace kexbench::report
