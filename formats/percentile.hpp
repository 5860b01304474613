// The one percentile every program here takes: linear between the closest ranks (numpy's
// default). Offers percentile_of_sorted() and percentile().
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

namespace kexbench {

// What a percentile of T is computed in: x87 long double holds every 64-bit count exactly, so a
// p95 between two integers comes out as 1406452, not 1406451.9999999995.
template <typename T>
using PercentileOf = std::conditional_t<std::is_integral_v<T>, long double, double>;

// `sorted` is non-empty and ascending; `percent` is 0..100 (50 for the median).
template <typename T>
PercentileOf<T> percentile_of_sorted(std::span<const T> sorted, double percent) {
    using Wide = PercentileOf<T>;
    const std::size_t last = sorted.size() - 1;
    if constexpr (std::is_integral_v<T>) {
        // A whole percent: the rank in integers, so that the interpolation weight is exact.
        if (percent == std::floor(percent)) {
            const std::uint64_t scaled_rank =
                static_cast<std::uint64_t>(last) * static_cast<std::uint64_t>(percent);
            const auto below = static_cast<std::size_t>(scaled_rank / 100);
            const std::uint64_t remainder = scaled_rank % 100;
            if (remainder == 0) return static_cast<Wide>(sorted[below]);
            const Wide step = static_cast<Wide>(sorted[below + 1] - sorted[below]);
            return static_cast<Wide>(sorted[below]) + step * static_cast<Wide>(remainder) / 100;
        }
    }
    const double rank = static_cast<double>(last) * percent / 100.0;
    const auto below = static_cast<std::size_t>(rank);
    const std::size_t above = std::min(below + 1, last);
    const Wide low = static_cast<Wide>(sorted[below]);
    return low + (static_cast<Wide>(sorted[above]) - low) *
                     static_cast<Wide>(rank - static_cast<double>(below));
}

template <typename T>
PercentileOf<T> percentile_of_sorted(const std::vector<T>& sorted, double percent) {
    return percentile_of_sorted(std::span<const T>(sorted), percent);
}

// The percentile of unsorted values; NaN for none.
inline double percentile(std::vector<double> values, double percent) {
    if (values.empty()) return NAN;
    std::sort(values.begin(), values.end());
    return percentile_of_sorted(std::span<const double>(values), percent);
}

}  // namespace kexbench
