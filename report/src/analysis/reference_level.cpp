/*
 * Estimates what a reference exchange costs on a quiet core, how far that estimate may stray, and
 * what each run costs in terms of it. The level is a low percentile over the pooled readings of
 * the sweep, while its interval comes from the scatter of the same percentile taken per count. The
 * other two functions take a level as an argument, so it has to be worked out first.
 */
#include "analysis/reference_level.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/statistics.hpp"
#include "analysis/student_t.hpp"

namespace kexbench::report {
namespace {

// The median absolute deviation of a normal sample over its standard deviation.
constexpr double kMadPerStandardDeviation = 0.6744897501960817;

}  // namespace

std::optional<ReferenceLevel> reference_level(std::span<const std::span<const double>> counts) {
    const std::optional<double> level = percentile_over(counts, kReferenceLevelPercent);
    // Written as a negation so that a NaN level is turned away along with zero and negative ones,
    // which have no use as a scale.
    if (!level || !(*level > 0)) return std::nullopt;
    ReferenceLevel out;
    out.level = *level;
    std::vector<double> logs;
    for (const std::span<const double> count : counts) {
        const std::span<const double> one[] = {count};
        const std::optional<double> count_level = percentile_over(one, kReferenceLevelPercent);
        if (count_level && *count_level > 0) logs.push_back(std::log(*count_level));
    }
    out.counts = logs.size();
    // With one or two counts the level stands alone: ci stays empty and log_standard_error stays
    // 0, which here means unknown.
    if (logs.size() < 3) return out;
    const double centre = median(logs);
    std::vector<double> deviations;
    for (const double value : logs) deviations.push_back(std::abs(value - centre));
    // Logs of 0, 0.01 and 0.02 deviate from their median by 0.01, 0 and 0.01; the median deviation
    // 0.01 gives sd 0.0148 and, over sqrt(3), a standard error of 0.0086.
    const double sd = median(std::move(deviations)) / kMadPerStandardDeviation;
    const auto k = static_cast<double>(logs.size());
    out.log_standard_error = sd / std::sqrt(k);
    const double half = two_sided_critical_value(k - 1) * out.log_standard_error;
    // The half-width is on the log scale, so it becomes a factor each way and the lower end stays
    // above zero.
    out.ci = Interval{out.level * std::exp(-half), out.level * std::exp(half)};
    return out;
}

std::size_t references_near_level(std::span<const std::span<const double>> counts, double level) {
    std::size_t near = 0;
    // There is no lower bound: readings under the level count too.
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
    // A run of 1000 cycles whose reference took 110 against a level of 100 becomes 909.
    for (std::size_t i = 0; i < count; ++i)
        runs.push_back(static_cast<std::uint64_t>(
            std::llround(static_cast<long double>(core_cycles[i]) * level / reference_cycles[i])));
    return runs;
}

}  // namespace kexbench::report
