#include "reference_level.hpp"

#include <algorithm>
#include <cmath>

namespace kexbench::report {

std::optional<double> reference_level(std::span<const std::span<const double>> counts) {
    std::vector<double> all;
    for (const std::span<const double> count : counts)
        all.insert(all.end(), count.begin(), count.end());
    if (all.empty()) return std::nullopt;
    std::sort(all.begin(), all.end());
    // Linear between closest ranks, as every percentile of the report.
    const double rank = static_cast<double>(all.size() - 1) * kReferenceLevelPercent / 100.0;
    const auto below = static_cast<std::size_t>(rank);
    const std::size_t above = std::min(below + 1, all.size() - 1);
    return all[below] + (all[above] - all[below]) * (rank - static_cast<double>(below));
}

std::size_t references_near_level(std::span<const std::span<const double>> counts, double level) {
    std::size_t near = 0;
    for (const std::span<const double> count : counts)
        for (const double reference : count)
            if (reference <= level * (1 + kNearLevelExcess)) ++near;
    return near;
}

std::vector<std::uint64_t> runs_at_reference_level(std::span<const std::uint64_t> core_cycles,
                                                   std::span<const double> reference_cycles,
                                                   double level) {
    std::vector<std::uint64_t> runs;
    const std::size_t count = std::min(core_cycles.size(), reference_cycles.size());
    runs.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        runs.push_back(static_cast<std::uint64_t>(
            std::llround(static_cast<long double>(core_cycles[i]) * level / reference_cycles[i])));
    return runs;
}

}  // namespace kexbench::report
