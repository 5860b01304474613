#include "output/unit_tables.hpp"

#include <optional>
#include <string>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/core_columns.hpp"
#include "output/count_statistics.hpp"
#include "output/unit_columns.hpp"

namespace kexbench::report {
namespace {

using Figure = std::optional<double>;

// Appends the column `header` of figure(count) for each count of the sweep, in cycles of a
// counter at `hz`.
template <typename CountFigure>
void add_count_column(std::vector<CycleColumn>& columns, const SweepReport& report, double hz,
                      std::string header, bool paired, CountFigure figure) {
    CycleColumn column{std::move(header), {}, hz, paired, {}};
    for (const SweepRow& row : sweep_rows(report))
        column.cycles.push_back(row.count ? figure(*row.count) : std::nullopt);
    columns.push_back(std::move(column));
}

}  // namespace

// The side's counter frequency, 0 when unknown (then the unit is cycles).
double side_counter_hz(const ReportContext& context, std::size_t side) {
    return side < context.sides.size() ? context.sides[side].counter_hz.value_or(0) : 0;
}

const std::vector<CoreCount>& side_core_counts(const ReportContext& context, std::size_t side) {
    static const std::vector<CoreCount> none;
    return side < context.sides.size() ? context.sides[side].core_counts : none;
}

// The readable and exact sweep tables in the report's unit: every cycle figure converts with
// --unit time; with both, the headline figures get a time column next to them.
Table sweep_table_in_unit(const SweepReport& report, CellStyle style,
                          const ReportContext& context) {
    Table table = sweep_table(report, style);
    add_core_columns(table, side_core_counts(context, 0), style);
    if (!shows_time(context.unit)) return table;
    const double hz = side_counter_hz(context, 0);
    std::vector<CycleColumn> columns;
    if (style == CellStyle::readable) {
        add_count_column(columns, report, hz, report.statistic.name, true,
                         [](const CountSummary& c) -> Figure { return c.estimate; });
        CycleColumn interval{confidence_label() + " interval", {}, hz, true, {}};
        for (const SweepRow& row : sweep_rows(report))
            interval.intervals.push_back(row.count ? row.count->estimate_ci : std::nullopt);
        columns.push_back(std::move(interval));
        apply_unit(table, columns, context.unit, style);
        return table;
    }
    add_count_column(columns, report, hz, "estimate", true,
                     [](const CountSummary& c) -> Figure { return c.estimate; });
    add_count_column(columns, report, hz, "estimate_ci_low", true,
                     [](const CountSummary& c) -> Figure {
                         return c.estimate_ci ? Figure(c.estimate_ci->low) : std::nullopt;
                     });
    add_count_column(columns, report, hz, "estimate_ci_high", true,
                     [](const CountSummary& c) -> Figure {
                         return c.estimate_ci ? Figure(c.estimate_ci->high) : std::nullopt;
                     });
    for (const StatisticRow& row : count_statistics())
        if (row.kind == StatisticKind::cycles)
            add_count_column(columns, report, hz, row.key, row.time_beside_in_exact,
                             [&row](const CountSummary& c) { return statistic_figure(row, c); });
    apply_unit(table, columns, context.unit, style);
    return table;
}

// The classic statistics convert with --unit time; with both they stay cycles only, as the
// headline table above already shows times and this one would pass 100 columns.
Table details_table_in_unit(const SweepReport& report, const ReportContext& context) {
    Table table = details_table(report);
    if (!shows_time(context.unit)) return table;
    const double hz = side_counter_hz(context, 0);
    std::vector<CycleColumn> columns;
    for (const StatisticRow& row : count_statistics())
        if (row.kind == StatisticKind::cycles && row.in_details)
            add_count_column(columns, report, hz, row.label, false,
                             [&row](const CountSummary& c) { return statistic_figure(row, c); });
    apply_unit(table, columns, context.unit, CellStyle::readable);
    return table;
}

// Each side's figures convert with that side's frequency; changes are ratios and stay as they
// are.
Table comparison_table_in_unit(const SweepComparison& comparison, CellStyle style,
                               const ReportContext& context) {
    Table table = comparison_table(comparison, style);
    add_core_comparison_columns(table, side_core_counts(context, 0), side_core_counts(context, 1),
                                style);
    if (!shows_time(context.unit)) return table;
    const bool exact = style == CellStyle::exact;
    const double hz_a = side_counter_hz(context, 0), hz_b = side_counter_hz(context, 1);
    const std::string estimate = comparison.statistic.name;
    CycleColumn estimate_a{exact ? "estimate_a" : estimate + " A", {}, hz_a, true, {}};
    CycleColumn estimate_b{exact ? "estimate_b" : estimate + " B", {}, hz_b, true, {}};
    CycleColumn median_a{"median_a", {}, hz_a, false, {}};
    CycleColumn median_b{"median_b", {}, hz_b, false, {}};
    // Rows as comparison_table() lays them out: common counts, one-sided ones (exact only),
    // the geometric mean.
    for (const CountComparison& row : comparison.counts) {
        estimate_a.cycles.push_back(row.estimate_a);
        estimate_b.cycles.push_back(row.estimate_b);
        median_a.cycles.push_back(row.median_a);
        median_b.cycles.push_back(row.median_b);
    }
    if (exact) {
        for (const OneSidedCount& count : comparison.only_in_a) {
            estimate_a.cycles.push_back(count.estimate);
            estimate_b.cycles.push_back(std::nullopt);
        }
        for (const OneSidedCount& count : comparison.only_in_b) {
            estimate_a.cycles.push_back(std::nullopt);
            estimate_b.cycles.push_back(count.estimate);
        }
    }
    estimate_a.cycles.push_back(comparison.geomean_estimate_a);
    estimate_b.cycles.push_back(comparison.geomean_estimate_b);
    std::vector<CycleColumn> columns{estimate_a, estimate_b};
    if (exact) {
        columns.push_back(median_a);
        columns.push_back(median_b);
    }
    apply_unit(table, columns, context.unit, style);
    return table;
}

}  // namespace kexbench::report
