#include "analysis/statistics.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "formats/percentile.hpp"

namespace kexbench::report {
namespace {

// x87 long double holds every 64-bit value exactly, so interpolation and sums stay exact
// far beyond what double would.
using Wide = long double;

}  // namespace

double percentile_of_sorted(std::span<const std::uint64_t> sorted, unsigned percent) {
    return static_cast<double>(kexbench::percentile_of_sorted(sorted, percent));
}

std::optional<double> percentile_over(std::span<const std::span<const double>> groups,
                                      unsigned percent) {
    std::vector<double> all;
    for (const std::span<const double> group : groups)
        all.insert(all.end(), group.begin(), group.end());
    if (all.empty()) return std::nullopt;
    return kexbench::percentile(std::move(all), percent);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Summary summarise(std::span<const std::uint64_t> values) {
    if (values.empty()) throw std::invalid_argument("summarise: no values");
    std::vector<std::uint64_t> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();

    Summary summary;
    summary.runs = n;
    summary.min = sorted.front();
    summary.max = sorted.back();

    // Work on the offsets from the minimum: exact in 64 bits, and the spread of values near
    // 2^64 survives (their mean alone would need 65 bits).
    Wide offset_sum = 0;
    for (const std::uint64_t v : sorted) offset_sum += static_cast<Wide>(v - summary.min);
    const Wide offset_mean = offset_sum / static_cast<Wide>(n);
    const Wide mean = static_cast<Wide>(summary.min) + offset_mean;
    summary.mean = static_cast<double>(mean);
    if (n >= 2) {
        Wide squares = 0;
        for (const std::uint64_t v : sorted) {
            const Wide deviation = static_cast<Wide>(v - summary.min) - offset_mean;
            squares += deviation * deviation;
        }
        const Wide stddev = std::sqrt(squares / static_cast<Wide>(n - 1));
        summary.stddev = static_cast<double>(stddev);
        if (mean > 0) summary.cov_percent = static_cast<double>(stddev / mean * 100);
    }

    summary.median = percentile_of_sorted(sorted, 50);
    summary.p5 = percentile_of_sorted(sorted, 5);
    summary.p95 = percentile_of_sorted(sorted, 95);
    const Wide q1 = kexbench::percentile_of_sorted(std::span<const std::uint64_t>(sorted), 25);
    const Wide q3 = kexbench::percentile_of_sorted(std::span<const std::uint64_t>(sorted), 75);
    summary.q1 = static_cast<double>(q1);
    summary.q3 = static_cast<double>(q3);
    const Wide fence = q3 + 3 * (q3 - q1);
    summary.far_outliers = static_cast<std::size_t>(
        sorted.end() -
        std::upper_bound(sorted.begin(), sorted.end(), fence,
                         [](Wide bound, std::uint64_t v) { return bound < static_cast<Wide>(v); }));
    return summary;
}

}  // namespace kexbench::report
