#include "output/report_tables.hpp"

#include <algorithm>

namespace kexbench::report {

std::vector<SweepRow> sweep_rows(const SweepReport& report) {
    std::vector<SweepRow> rows;
    for (const CountSummary& count : report.counts)
        rows.push_back({count.parties, &count, nullptr});
    for (const CountWithoutEstimate& lost : report.without_estimate)
        rows.push_back({lost.parties, nullptr, &lost});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SweepRow& x, const SweepRow& y) { return x.parties < y.parties; });
    return rows;
}

std::string no_estimate_words(const CountWithoutEstimate& count) {
    return "no estimate: " + std::to_string(count.kept_runs) + " of " + std::to_string(count.runs) +
           " runs unpreempted";
}

SideUnit side_unit(const ReportContext& context, std::size_t side) {
    if (side >= context.sides.size()) return {context.unit, 0, {}};
    const SideContext& of = context.sides[side];
    return {context.unit, of.counter_hz.value_or(0), of.core_counts};
}

}  // namespace kexbench::report
