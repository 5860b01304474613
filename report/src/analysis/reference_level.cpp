#include "reference_level.hpp"

#include <algorithm>
#include <cmath>

#include "statistics.hpp"

namespace kexbench::report {

std::optional<double> reference_level(std::span<const std::span<const double>> counts) {
    return percentile_over(counts, kReferenceLevelPercent);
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
