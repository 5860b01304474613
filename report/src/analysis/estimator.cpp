/*
 * Sorts a copy, leaving the caller's runs in their order, and reads the statistic's percentile
 * from that copy.
 */
#include "analysis/estimator.hpp"

#include <algorithm>
#include <vector>

#include "analysis/statistics.hpp"

namespace kexbench::report {

double count_estimate(std::span<const std::uint64_t> runs, const HeadlineEstimator& statistic) {
    std::vector<std::uint64_t> sorted(runs.begin(), runs.end());
    std::sort(sorted.begin(), sorted.end());
    return percentile_of_sorted(sorted, statistic.percent);
}

}  // namespace kexbench::report
