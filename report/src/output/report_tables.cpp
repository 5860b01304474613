#include "output/report_tables.hpp"

#include <algorithm>
#include <optional>

#include "analysis/estimator.hpp"
#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/count_statistics.hpp"
#include "output/interval_words.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kUndefinedReadable = "-";
constexpr const char* kNoSignificantChange = "~";
constexpr const char* kUnsteadyMark = "unsteady";
constexpr const char* kUnboundedCell = "unbounded";

std::string optional_cell(const std::optional<double>& value, CellStyle style,
                          std::string (*readable)(double)) {
    if (!value) return style == CellStyle::exact ? "" : kUndefinedReadable;
    return style == CellStyle::exact ? format_exact(*value) : readable(*value);
}

std::string change_percent(double value) { return format_percent(value, true); }
std::string bool_cell(bool value) { return value ? "true" : "false"; }

std::string readable_interval(const std::optional<Interval>& interval,
                              std::string (*readable)(double)) {
    if (!interval) return kUndefinedReadable;
    return readable(interval->low) + " .. " + readable(interval->high);
}

// A change interval in %: "unbounded" where its bounds say nothing (see unbounded_ratio).
bool unbounded_percent(const std::optional<Interval>& percent) {
    return percent && unbounded_ratio(ratio_of_percent(*percent));
}

std::string change_interval(const std::optional<Interval>& percent) {
    return unbounded_percent(percent) ? kUnboundedCell : readable_interval(percent, change_percent);
}

// CSV: the bounds, or "unbounded" in both cells.
std::string exact_bound(const std::optional<Interval>& percent, double Interval::*bound) {
    if (!percent) return "";
    return unbounded_percent(percent) ? kUnboundedCell : format_exact((*percent).*bound);
}

// "~ +0.31%": judged unchanged, with the estimate.
std::string unchanged_cell(const std::optional<double>& change) {
    std::string cell = kNoSignificantChange;
    if (change) {
        cell += ' ';
        cell += change_percent(*change);
    }
    return cell;
}

std::vector<Column> columns(CellStyle style, std::initializer_list<const char*> exact_names,
                            std::initializer_list<const char*> readable_names) {
    std::vector<Column> result;
    for (const char* name : style == CellStyle::exact ? exact_names : readable_names)
        result.push_back({name, Align::right});
    return result;
}

std::vector<std::string> classic_cells(const CountSummary& count, CellStyle style) {
    std::vector<std::string> cells;
    for (const StatisticRow& row : count_statistics())
        cells.push_back(statistic_cell(row, count, style));
    return cells;
}

}  // namespace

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

Table sweep_table(const SweepReport& report, CellStyle style) {
    Table table;
    if (style == CellStyle::exact) {
        table.columns = columns(
            style, {"parties", "estimate", "estimate_ci_low", "estimate_ci_high", "steady"}, {});
        for (const StatisticRow& row : count_statistics())
            table.columns.push_back({row.key, Align::right});
        for (const SweepRow& sweep_row : sweep_rows(report)) {
            if (!sweep_row.count) {
                // Its runs, and nothing estimated from them.
                std::vector<std::string> cells(table.columns.size());
                cells[0] = std::to_string(sweep_row.parties);
                for (std::size_t i = 0; i < table.columns.size(); ++i)
                    if (table.columns[i].header == "runs")
                        cells[i] = std::to_string(sweep_row.lost->runs);
                table.rows.push_back(std::move(cells));
                continue;
            }
            const CountSummary& count = *sweep_row.count;
            std::vector<std::string> cells{
                std::to_string(count.parties), format_exact(count.estimate),
                count.estimate_ci ? format_exact(count.estimate_ci->low) : "",
                count.estimate_ci ? format_exact(count.estimate_ci->high) : "",
                bool_cell(count.steady)};
            for (std::string& cell : classic_cells(count, style)) cells.push_back(std::move(cell));
            table.rows.push_back(std::move(cells));
        }
        return table;
    }
    const std::string estimate = report.statistic.name;
    table.columns = {{"parties", Align::right},
                     {"runs", Align::right},
                     {estimate, Align::right},
                     {confidence_label() + " interval", Align::right},
                     {"", Align::left}};
    for (const SweepRow& row : sweep_rows(report)) {
        if (!row.count) {
            table.rows.push_back({std::to_string(row.parties), std::to_string(row.lost->runs),
                                  kUndefinedReadable, kUndefinedReadable,
                                  no_estimate_words(*row.lost)});
            continue;
        }
        const CountSummary& count = *row.count;
        table.rows.push_back({std::to_string(count.parties), std::to_string(count.stats.runs),
                              format_cycles(count.estimate),
                              readable_interval(count.estimate_ci, format_cycles),
                              count.steady ? "" : kUnsteadyMark});
    }
    return table;
}

Table details_table(const SweepReport& report) {
    Table table;
    table.columns = columns(CellStyle::readable, {}, {"parties"});
    for (const StatisticRow& row : count_statistics())
        if (row.in_details) table.columns.push_back({row.label, Align::right});
    for (const SweepRow& sweep_row : sweep_rows(report)) {
        std::vector<std::string> cells{std::to_string(sweep_row.parties)};
        for (const StatisticRow& row : count_statistics())
            if (row.in_details)
                cells.push_back(sweep_row.count
                                    ? statistic_cell(row, *sweep_row.count, CellStyle::readable)
                                    : kUndefinedReadable);
        table.rows.push_back(std::move(cells));
    }
    return table;
}

Table comparison_table(const SweepComparison& comparison, CellStyle style) {
    Table table;
    const bool exact = style == CellStyle::exact;
    const std::string estimate = comparison.statistic.name;
    if (exact)
        table.columns = columns(
            style,
            {"parties", "estimate_a", "estimate_b", "median_a", "median_b", "change_percent",
             "change_ci_low_percent", "change_ci_high_percent", "significant", "steady"},
            {});
    else
        table.columns = {{"parties", Align::right},
                         {estimate + " A", Align::right},
                         {estimate + " B", Align::right},
                         {"change", Align::right},
                         {confidence_label() + " interval", Align::right},
                         {"", Align::left}};

    for (const CountComparison& row : comparison.counts) {
        if (exact) {
            table.rows.push_back({std::to_string(row.parties), format_exact(row.estimate_a),
                                  format_exact(row.estimate_b), format_exact(row.median_a),
                                  format_exact(row.median_b),
                                  optional_cell(row.change_percent, style, nullptr),
                                  exact_bound(row.change_ci_percent, &Interval::low),
                                  exact_bound(row.change_ci_percent, &Interval::high),
                                  bool_cell(row.significant), bool_cell(row.steady)});
            continue;
        }
        const bool judged_unchanged = row.change_ci_percent && !row.significant;
        table.rows.push_back(
            {std::to_string(row.parties), format_cycles(row.estimate_a),
             format_cycles(row.estimate_b),
             judged_unchanged ? unchanged_cell(row.change_percent)
                              : optional_cell(row.change_percent, style, change_percent),
             change_interval(row.change_ci_percent), row.steady ? "" : kUnsteadyMark});
    }
    if (exact) {
        // One-sided counts as rows too, so that a script reading only the CSV still sees them.
        for (const OneSidedCount& count : comparison.only_in_a)
            table.rows.push_back({std::to_string(count.parties), format_exact(count.estimate), "",
                                  "", "", "", "", "", "", ""});
        for (const OneSidedCount& count : comparison.only_in_b)
            table.rows.push_back({std::to_string(count.parties), "", format_exact(count.estimate),
                                  "", "", "", "", "", "", ""});
    }

    std::optional<double> geomean_change;
    if (comparison.geomean_ratio) geomean_change = (*comparison.geomean_ratio - 1) * 100;
    std::optional<Interval> geomean_ci;
    if (comparison.geomean_ci)
        geomean_ci = Interval{(comparison.geomean_ci->low - 1) * 100,
                              (comparison.geomean_ci->high - 1) * 100};
    if (exact) {
        table.rows.push_back(
            {"geomean", optional_cell(comparison.geomean_estimate_a, style, nullptr),
             optional_cell(comparison.geomean_estimate_b, style, nullptr), "", "",
             optional_cell(geomean_change, style, nullptr), exact_bound(geomean_ci, &Interval::low),
             exact_bound(geomean_ci, &Interval::high), bool_cell(comparison.geomean_significant),
             ""});
        // The cost model's ratios B / A, as changes in % like the rows above.
        const auto model_row = [&](const char* name, const std::optional<double>& ratio,
                                   const std::optional<Interval>& interval) {
            const auto percent = [](double r) { return format_exact((r - 1) * 100); };
            std::optional<Interval> in_percent;
            if (interval)
                in_percent = Interval{(interval->low - 1) * 100, (interval->high - 1) * 100};
            table.rows.push_back({name, "", "", "", "", ratio ? percent(*ratio) : "",
                                  exact_bound(in_percent, &Interval::low),
                                  exact_bound(in_percent, &Interval::high),
                                  bool_cell(interval && !interval->contains(1)), ""});
        };
        model_row("derivation", comparison.derivation_ratio, comparison.derivation_ratio_ci);
        model_row("key_generation", comparison.key_generation_ratio,
                  comparison.key_generation_ratio_ci);
    } else {
        const bool judged_unchanged = geomean_ci && !comparison.geomean_significant;
        table.rows.push_back(
            {"geomean", optional_cell(comparison.geomean_estimate_a, style, format_cycles),
             optional_cell(comparison.geomean_estimate_b, style, format_cycles),
             judged_unchanged ? unchanged_cell(geomean_change)
                              : optional_cell(geomean_change, style, change_percent),
             change_interval(geomean_ci), ""});
    }
    return table;
}

}  // namespace kexbench::report
