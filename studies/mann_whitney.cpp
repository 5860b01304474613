#include "mann_whitney.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kexbench::report {

double mann_whitney_p_value(std::span<const std::uint64_t> a, std::span<const std::uint64_t> b) {
    if (a.empty() || b.empty()) return 1.0;
    std::vector<std::uint64_t> sorted_a(a.begin(), a.end());
    std::vector<std::uint64_t> sorted_b(b.begin(), b.end());
    std::sort(sorted_a.begin(), sorted_a.end());
    std::sort(sorted_b.begin(), sorted_b.end());

    // Walk both sorted samples as one: each run of equal values shares the average of its ranks.
    using Wide = long double;
    Wide rank_sum_a = 0;
    Wide tie_term = 0;  // sum of t^3 - t over runs of t equal values
    std::size_t i = 0, j = 0, rank_before = 0;
    while (i < sorted_a.size() || j < sorted_b.size()) {
        const std::uint64_t value =
            j == sorted_b.size() || (i < sorted_a.size() && sorted_a[i] <= sorted_b[j])
                ? sorted_a[i]
                : sorted_b[j];
        std::size_t in_a = 0, in_b = 0;
        while (i < sorted_a.size() && sorted_a[i] == value) ++i, ++in_a;
        while (j < sorted_b.size() && sorted_b[j] == value) ++j, ++in_b;
        const Wide t = static_cast<Wide>(in_a + in_b);
        const Wide average_rank = static_cast<Wide>(rank_before) + (t + 1) / 2;
        rank_sum_a += average_rank * static_cast<Wide>(in_a);
        tie_term += t * t * t - t;
        rank_before += in_a + in_b;
    }

    const Wide n1 = static_cast<Wide>(a.size());
    const Wide n2 = static_cast<Wide>(b.size());
    const Wide n = n1 + n2;
    const Wide u = rank_sum_a - n1 * (n1 + 1) / 2;
    const Wide mean_u = n1 * n2 / 2;
    const Wide variance_u = n1 * n2 / 12 * ((n + 1) - tie_term / (n * (n - 1)));
    if (!(variance_u > 0)) return 1.0;
    const Wide z = (u - mean_u) / std::sqrt(variance_u);
    const Wide p = std::erfc(std::fabs(z) / std::sqrt(Wide{2}));
    return static_cast<double>(std::clamp(p, Wide{0}, Wide{1}));
}

}  // namespace kexbench::report
