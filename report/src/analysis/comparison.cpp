#include "comparison.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "mann_whitney.hpp"
#include "statistics.hpp"

namespace kexbench::report {
namespace {

double median_of(const std::vector<std::uint64_t>& values) {
    std::vector<std::uint64_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return percentile_of_sorted(sorted, 50);
}

CountComparison compare_count(const PartyResult& a, const PartyResult& b) {
    CountComparison row;
    row.parties = a.parties;
    row.median_a = median_of(a.cycles);
    row.median_b = median_of(b.cycles);
    if (row.median_a != 0) row.change_percent = (row.median_b - row.median_a) / row.median_a * 100;
    row.p_value = mann_whitney_p_value(a.cycles, b.cycles);
    row.significant = row.p_value < kSignificanceLevel;
    return row;
}

void add_geomeans(SweepComparison& comparison) {
    if (comparison.counts.empty()) return;
    double log_a = 0, log_b = 0;
    for (const CountComparison& row : comparison.counts) {
        if (row.median_a <= 0 || row.median_b <= 0) return;
        log_a += std::log(row.median_a);
        log_b += std::log(row.median_b);
    }
    const auto n = static_cast<double>(comparison.counts.size());
    comparison.geomean_median_a = std::exp(log_a / n);
    comparison.geomean_median_b = std::exp(log_b / n);
    comparison.geomean_ratio = std::exp((log_b - log_a) / n);
}

}  // namespace

SweepComparison compare_sweeps(const Sweep& a, const Sweep& b) {
    SweepComparison comparison;
    // Both result lists are sorted by party count: merge them.
    auto in_a = a.results.begin();
    auto in_b = b.results.begin();
    while (in_a != a.results.end() || in_b != b.results.end()) {
        if (in_b == b.results.end() || (in_a != a.results.end() && in_a->parties < in_b->parties)) {
            comparison.only_in_a.push_back({in_a->parties, median_of(in_a->cycles)});
            ++in_a;
        } else if (in_a == a.results.end() || in_b->parties < in_a->parties) {
            comparison.only_in_b.push_back({in_b->parties, median_of(in_b->cycles)});
            ++in_b;
        } else {
            comparison.counts.push_back(compare_count(*in_a++, *in_b++));
        }
    }
    add_geomeans(comparison);
    return comparison;
}

}  // namespace kexbench::report
