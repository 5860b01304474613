// Summary statistics of one party count's cycle figures. Offers summarise(), median(),
// percentile_of_sorted() and percentile_over(), both the shared percentile of formats/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kexbench::report {

struct Summary {
    std::size_t runs = 0;
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    double median = 0;
    double mean = 0;
    std::optional<double> stddev;       // sample (n - 1); undefined for a single value
    std::optional<double> cov_percent;  // stddev / mean; undefined without stddev or at mean 0
    double p5 = 0;
    double p95 = 0;
    double q1 = 0;
    double q3 = 0;
    std::size_t far_outliers = 0;  // values above Q3 + 3 IQR
};

// `sorted` is non-empty and ascending; `percent` is 0..100 (50 for the median).
double percentile_of_sorted(std::span<const std::uint64_t> sorted, unsigned percent);

// The percentile of every value of `groups` taken together (a sweep's readings, count by count);
// nothing when they hold none.
std::optional<double> percentile_over(std::span<const std::span<const double>> groups,
                                      unsigned percent);

// `values` is non-empty; an even count gives the mean of the middle two.
double median(std::vector<double> values);

// Throws std::invalid_argument for an empty sample.
Summary summarise(std::span<const std::uint64_t> values);

}  // namespace kexbench::report
