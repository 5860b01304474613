#include "analysis/steadiness.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/statistics.hpp"

namespace kexbench::report {

Steadiness assess_steadiness(std::span<const std::uint64_t> runs) {
    Steadiness result;
    const std::size_t blocks =
        std::min(kSteadinessBlocks, runs.size() / kMinRunsPerSteadinessBlock);
    if (blocks < 4) return result;
    const std::size_t block_size = runs.size() / blocks;

    std::vector<double> medians, standard_errors;
    for (std::size_t block = 0; block < blocks; ++block) {
        std::vector<std::uint64_t> sorted(runs.begin() + block * block_size,
                                          runs.begin() + (block + 1) * block_size);
        std::sort(sorted.begin(), sorted.end());
        medians.push_back(percentile_of_sorted(sorted, 50));
        // The ranks m/2 -+ sqrt(m) lie two standard deviations of the median's rank apart on
        // either side, whatever the distribution: a quarter of their distance is the standard
        // error of the block median, robust to heavy tails.
        const double half_width = std::sqrt(static_cast<double>(block_size));
        const double middle = static_cast<double>(block_size) / 2;
        const auto low = static_cast<std::size_t>(std::max(0.0, std::floor(middle - half_width)));
        const auto high =
            std::min(block_size - 1, static_cast<std::size_t>(std::ceil(middle + half_width)));
        standard_errors.push_back(static_cast<double>(sorted[high] - sorted[low]) / 4);
    }
    const double centre = median(medians);
    const double standard_error = median(standard_errors);
    const auto [lowest, highest] = std::minmax_element(medians.begin(), medians.end());
    const double largest = *highest - *lowest;
    if (centre > 0) result.largest_shift_percent = largest / centre * 100;
    result.largest_shift_z = standard_error > 0 ? largest / standard_error
                             : largest > 0      ? HUGE_VAL
                                                : 0;
    result.steady = !(result.largest_shift_z > kSteadinessThresholdZ &&
                      result.largest_shift_percent > kSteadinessThresholdPercent);
    return result;
}

}  // namespace kexbench::report
