/*
 * Boils each count's reference readings down to a low percentile, joins those levels into one for
 * the sweep, and rescales runs by it. The work between counts is done on logarithms, so spreads
 * are relative and the interval is a factor around the level. reference_level() comes first, since
 * the other two functions take a level as input.
 */
#include "analysis/reference_level.hpp"

#include <algorithm>
#include <cmath>

#include "analysis/statistics.hpp"
#include "analysis/student_t.hpp"
#include "formats/percentile.hpp"

namespace kexbench::report {
namespace {

// The median absolute deviation of a normal sample over its standard deviation.
constexpr double kMadPerStandardDeviation = 0.6744897501960817;
// The standard error of a normal sample's median over that of its mean.
constexpr double kMedianEfficiency = 1.2533141373155003;
// An interval of this many standard errors to each side covers 95 % of a normal distribution.
constexpr double kNormalQuantile975 = 1.959963984540054;

// The log standard error of a percentile of `sorted` from the ranks of its 95 % interval
// (binomial, normal approximation): how finely the count's readings place its level.
double percentile_log_se(const std::vector<double>& sorted, double percent) {
    const auto n = static_cast<double>(sorted.size());
    const double p = percent / 100;
    // With 100 readings and the 10th percentile, reach is 1.96 x sqrt(9) = 5.88, so the interval
    // runs from rank 4.12 to rank 15.88.
    const double reach = kNormalQuantile975 * std::sqrt(n * p * (1 - p));
    // Must come before rank() is used, which divides by n - 1.
    if (sorted.size() < 2) return 0;
    // Turns a zero-based rank into a percentage; small counts are clamped to the lowest or highest
    // reading.
    const auto rank = [&](double r) { return std::clamp(r, 0.0, n - 1) / (n - 1) * 100; };
    const double low = kexbench::percentile_of_sorted(sorted, rank(n * p - reach));
    const double high = kexbench::percentile_of_sorted(sorted, rank(n * p + reach));
    if (!(low > 0) || !(high > 0)) return 0;
    return std::log(high / low) / (2 * kNormalQuantile975);
}

}  // namespace

std::optional<ReferenceLevel> reference_level(std::span<const CountReferences> counts) {
    ReferenceLevel out;
    std::vector<double> logs, resolutions;
    for (const CountReferences& count : counts) {
        std::vector<double> sorted(count.cycles.begin(), count.cycles.end());
        if (sorted.empty()) continue;
        std::sort(sorted.begin(), sorted.end());
        const double level = kexbench::percentile_of_sorted(sorted, kCountLevelPercent);
        // Written as a negation so that NaN is skipped too; the logarithm below needs a positive
        // level.
        if (!(level > 0)) continue;
        out.counts.push_back({count.parties, level});
        logs.push_back(std::log(level));
        resolutions.push_back(percentile_log_se(sorted, kCountLevelPercent));
    }
    if (logs.empty()) return std::nullopt;
    std::sort(out.counts.begin(), out.counts.end(),
              [](const CountLevel& x, const CountLevel& y) { return x.parties < y.parties; });
    const double centre = median(logs);
    out.level = std::exp(centre);
    // The test is symmetric in ratio: around a level of 1000, counts above 1050 or below about 952
    // are stray.
    for (const CountLevel& count : out.counts)
        if (std::abs(std::log(count.level) - centre) > std::log1p(kStrayCountLevel))
            out.stray.push_back(count);
    if (logs.size() < 3) return out;
    std::vector<double> deviations;
    for (const double value : logs) deviations.push_back(std::abs(value - centre));
    const auto k = static_cast<double>(logs.size());
    const double spread = median(std::move(deviations)) / kMadPerStandardDeviation;
    // Counts whose levels tie (a quiet sweep) still place the level only as finely as each
    // count's percentile does.
    const double resolution = median(std::move(resolutions));
    // A spread of 0.01 over nine counts gives 1.2533 x 0.01 / 3, about 0.0042.
    out.log_standard_error = kMedianEfficiency * std::max(spread, resolution) / std::sqrt(k);
    const double half = two_sided_critical_value(k - 1) * out.log_standard_error;
    out.ci = Interval{out.level * std::exp(-half), out.level * std::exp(half)};
    return out;
}

std::size_t references_near_level(std::span<const CountReferences> counts, double level) {
    std::size_t near = 0;
    // There is no lower bound: around a level of 1000, every reading up to and including 1010
    // counts.
    for (const CountReferences& count : counts)
        for (const double reference : count.cycles)
            if (reference <= level * (1 + kNearLevelExcess)) ++near;
    return near;
}

std::vector<std::uint64_t> runs_at_reference_level(std::span<const std::uint64_t> core_cycles,
                                                   std::span<const double> reference_cycles,
                                                   double level) {
    std::vector<std::uint64_t> runs;
    const std::size_t count = std::min(core_cycles.size(), reference_cycles.size());
    runs.reserve(count);
    // A run of 30000 cycles whose reference took 1200, at a level of 1000, becomes 25000.
    for (std::size_t i = 0; i < count; ++i)
        runs.push_back(static_cast<std::uint64_t>(
            std::llround(static_cast<long double>(core_cycles[i]) * level / reference_cycles[i])));
    return runs;
}

}  // namespace kexbench::report
