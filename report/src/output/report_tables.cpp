#include "report_tables.hpp"

#include <optional>

#include "number_format.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kUndefinedReadable = "-";
constexpr const char* kNoSignificantChange = "~";

std::string cycles_cell(double value, CellStyle style) {
    return style == CellStyle::exact ? format_exact(value) : format_cycles(value);
}

std::string cycles_cell(std::uint64_t value, CellStyle style) {
    return style == CellStyle::exact ? format_exact(value)
                                     : format_cycles(static_cast<double>(value));
}

std::string optional_cell(const std::optional<double>& value, CellStyle style,
                          std::string (*readable)(double)) {
    if (!value) return style == CellStyle::exact ? "" : kUndefinedReadable;
    return style == CellStyle::exact ? format_exact(*value) : readable(*value);
}

std::string plain_percent(double value) { return format_percent(value); }
std::string change_percent(double value) { return format_percent(value, true); }

std::vector<Column> columns(CellStyle style, std::initializer_list<const char*> exact_names,
                            std::initializer_list<const char*> readable_names) {
    std::vector<Column> result;
    for (const char* name : style == CellStyle::exact ? exact_names : readable_names)
        result.push_back({name, Align::right});
    return result;
}

}  // namespace

Table sweep_table(const SweepReport& report, CellStyle style) {
    Table table;
    table.columns = columns(style,
                            {"parties", "runs", "min", "median", "mean", "stddev", "cov_percent",
                             "p5", "p95", "max", "far_outliers", "median_per_derivation"},
                            {"parties", "runs", "min", "median", "mean", "stddev", "CV", "p5",
                             "p95", "max", "far out", "median/deriv"});
    for (const CountSummary& count : report.counts) {
        const Summary& s = count.stats;
        table.rows.push_back({
            std::to_string(count.parties),
            std::to_string(s.runs),
            cycles_cell(s.min, style),
            cycles_cell(s.median, style),
            cycles_cell(s.mean, style),
            optional_cell(s.stddev, style, format_cycles),
            optional_cell(s.cov_percent, style, plain_percent),
            cycles_cell(s.p5, style),
            cycles_cell(s.p95, style),
            cycles_cell(s.max, style),
            std::to_string(s.far_outliers),
            optional_cell(count.median_per_derivation, style, format_cycles),
        });
    }
    return table;
}

Table comparison_table(const SweepComparison& comparison, CellStyle style) {
    Table table;
    table.columns = columns(
        style, {"parties", "median_a", "median_b", "change_percent", "p_value", "significant"},
        {"parties", "median A", "median B", "change", "p"});
    const bool exact = style == CellStyle::exact;

    for (const CountComparison& row : comparison.counts) {
        const bool unchanged = !exact && !row.significant;
        std::string change = unchanged ? std::string(kNoSignificantChange)
                                       : optional_cell(row.change_percent, style, change_percent);
        std::vector<std::string> cells{
            std::to_string(row.parties), cycles_cell(row.median_a, style),
            cycles_cell(row.median_b, style), change,
            exact ? format_exact(row.p_value) : format_p_value(row.p_value)};
        if (exact) cells.push_back(row.significant ? "true" : "false");
        table.rows.push_back(std::move(cells));
    }
    if (exact) {
        // One-sided counts as rows too, so that a script reading only the CSV still sees them.
        for (const OneSidedCount& count : comparison.only_in_a)
            table.rows.push_back(
                {std::to_string(count.parties), format_exact(count.median), "", "", "", ""});
        for (const OneSidedCount& count : comparison.only_in_b)
            table.rows.push_back(
                {std::to_string(count.parties), "", format_exact(count.median), "", "", ""});
    }

    std::optional<double> geomean_change;
    if (comparison.geomean_ratio) geomean_change = (*comparison.geomean_ratio - 1) * 100;
    std::vector<std::string> geomean{
        "geomean", optional_cell(comparison.geomean_median_a, style, format_cycles),
        optional_cell(comparison.geomean_median_b, style, format_cycles),
        optional_cell(geomean_change, style, change_percent), ""};
    if (exact) geomean.push_back("");
    table.rows.push_back(std::move(geomean));
    return table;
}

}  // namespace kexbench::report
