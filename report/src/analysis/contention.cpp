#include "analysis/contention.hpp"

#include <algorithm>

#include "analysis/statistics.hpp"

namespace kexbench::report {

std::optional<double> quiet_canary_level(std::span<const std::span<const double>> counts) {
    return percentile_over(counts, kQuietLevelPercent);
}

std::vector<bool> contended_runs(std::span<const double> canary_cycles, double quiet_level,
                                 double excess) {
    std::vector<bool> contended;
    contended.reserve(canary_cycles.size());
    for (const double canary : canary_cycles)
        contended.push_back(canary > quiet_level * (1 + excess));
    return contended;
}

}  // namespace kexbench::report
