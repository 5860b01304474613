#include "output/sweep_tables.hpp"

#include <optional>
#include <string_view>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/core_columns.hpp"
#include "output/count_statistics.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kUndefinedReadable = "-";
constexpr const char* kUnsteadyMark = "unsteady";

// A count as its row: its figures (none without an estimate) and its core-cycle ones.
struct Row {
    SweepRow sweep;
    const CoreCount* core = nullptr;

    // Every run of the count, in core cycles too, where the figures are over those kept.
    std::size_t runs() const {
        if (core) return core->runs;
        return sweep.count ? sweep.count->stats.runs : sweep.lost->runs;
    }
    std::optional<double> estimate() const {
        return sweep.count ? std::optional<double>(sweep.count->estimate) : std::nullopt;
    }
    std::optional<Interval> estimate_ci() const {
        return sweep.count ? sweep.count->estimate_ci : std::nullopt;
    }
};

using Columns = TableColumns<Row>;

std::vector<Row> rows_of(const SweepReport& report, const SideUnit& unit) {
    std::vector<Row> rows;
    for (const SweepRow& row : sweep_rows(report))
        rows.push_back({row, find_core_count(unit.core_counts, row.parties)});
    return rows;
}

std::string parties_cell(const Row& row) { return std::to_string(row.sweep.parties); }
std::string bool_cell(bool value) { return value ? "true" : "false"; }

std::optional<double> ci_bound(const Row& row, double Interval::*bound) {
    const auto ci = row.estimate_ci();
    return ci ? std::optional<double>((*ci).*bound) : std::nullopt;
}

// The statistics as cells of `style`, undefined without an estimate; cycle ones in the unit, with
// both their seconds beside them where the statistic asks for it (never in --details).
void add_statistics(Columns& columns, const SideUnit& unit, CellStyle style, bool details) {
    const bool exact = style == CellStyle::exact;
    const std::string undefined = exact ? "" : kUndefinedReadable;
    for (const StatisticRow& statistic : count_statistics()) {
        if (details && !statistic.in_details) continue;
        const StatisticRow* s = &statistic;
        const std::string header = exact ? statistic.key : statistic.label;
        const auto cycles = [s, style, undefined](const Row& row) {
            return row.sweep.count ? statistic_cell(*s, *row.sweep.count, style) : undefined;
        };
        if (statistic.kind != StatisticKind::cycles) {
            // The exact table's runs are every run, also of a count without an estimate.
            if (exact && std::string_view(statistic.key) == "runs")
                columns.push_back(
                    {header, [](const Row& row) { return std::to_string(row.runs()); }});
            else
                columns.push_back({header, cycles});
            continue;
        }
        const double hz = unit.counter_hz;
        add_figure<Row>(
            columns, {unit.unit, style}, header, !details && statistic.time_beside_in_exact, cycles,
            [s, hz, style](const Row& row) {
                return seconds_cell(
                    row.sweep.count ? statistic_figure(*s, *row.sweep.count) : std::nullopt, hz,
                    style);
            });
    }
}

Columns readable_columns(const SweepReport& report, const SideUnit& unit) {
    const double hz = unit.counter_hz;
    const FigureStyle figures{unit.unit, CellStyle::readable};
    Columns columns{{"parties", parties_cell},
                    {"runs", [](const Row& row) { return std::to_string(row.runs()); }}};
    if (!unit.core_counts.empty()) {
        columns.push_back({"quiet", [](const Row& row) {
                               return row.core ? std::to_string(row.core->quiet_runs)
                                               : kUndefinedReadable;
                           }});
        columns.push_back({"core GHz", [](const Row& row) {
                               return row.core ? core_ghz(row.core->core_hz) : kUndefinedReadable;
                           }});
    }
    add_figure<Row>(
        columns, figures, report.statistic.name, true,
        [](const Row& row) {
            const auto estimate = row.estimate();
            return estimate ? format_cycles(*estimate) : kUndefinedReadable;
        },
        [hz](const Row& row) { return seconds_cell(row.estimate(), hz, CellStyle::readable); });
    add_figure<Row>(
        columns, figures, confidence_label() + " interval", true,
        [](const Row& row) {
            const auto ci = row.estimate_ci();
            return ci ? format_cycles(ci->low) + " .. " + format_cycles(ci->high)
                      : kUndefinedReadable;
        },
        [hz](const Row& row) { return seconds_interval_cell(row.estimate_ci(), hz); });
    columns.push_back({"",
                       [](const Row& row) {
                           std::string mark = row.sweep.lost ? no_estimate_words(*row.sweep.lost)
                                              : row.sweep.count->steady ? ""
                                                                        : kUnsteadyMark;
                           if (row.core && row.core->few_quiet_runs)
                               mark = with_mark(mark, kFewQuietMark);
                           if (row.core && mostly_preempted(*row.core))
                               mark = with_mark(mark, kPreemptedMark);
                           return mark;
                       },
                       Align::left});
    return columns;
}

Columns exact_columns(const SideUnit& unit) {
    const double hz = unit.counter_hz;
    const FigureStyle figures{unit.unit, CellStyle::exact};
    const auto exact_or_empty = [](const std::optional<double>& value) {
        return value ? format_exact(*value) : "";
    };
    Columns columns{{"parties", parties_cell}};
    add_figure<Row>(
        columns, figures, "estimate", true,
        [exact_or_empty](const Row& row) { return exact_or_empty(row.estimate()); },
        [hz](const Row& row) { return seconds_cell(row.estimate(), hz, CellStyle::exact); });
    for (const auto& [header, bound] :
         {std::pair{"estimate_ci_low", &Interval::low}, {"estimate_ci_high", &Interval::high}})
        add_figure<Row>(
            columns, figures, header, true,
            [exact_or_empty, bound](const Row& row) {
                return exact_or_empty(ci_bound(row, bound));
            },
            [hz, bound](const Row& row) {
                return seconds_cell(ci_bound(row, bound), hz, CellStyle::exact);
            });
    columns.push_back({"steady", [](const Row& row) {
                           return row.sweep.count ? bool_cell(row.sweep.count->steady) : "";
                       }});
    add_statistics(columns, unit, CellStyle::exact, false);
    if (unit.core_counts.empty()) return columns;
    const auto core_cell = [](auto cell) {
        return [cell](const Row& row) { return row.core ? cell(*row.core) : std::string(); };
    };
    columns.push_back(
        {"quiet_runs", core_cell([](const CoreCount& c) { return std::to_string(c.quiet_runs); })});
    columns.push_back(
        {"core_hz", core_cell([](const CoreCount& c) { return format_exact(c.core_hz); })});
    columns.push_back({"few_quiet_runs",
                       core_cell([](const CoreCount& c) { return bool_cell(c.few_quiet_runs); })});
    columns.push_back({"preempted_runs", core_cell([](const CoreCount& c) {
                           return c.preempted_runs ? std::to_string(*c.preempted_runs) : "";
                       })});
    columns.push_back(
        {"kept_runs", core_cell([](const CoreCount& c) { return std::to_string(c.kept_runs); })});
    return columns;
}

}  // namespace

Table sweep_table(const SweepReport& report, CellStyle style, const SideUnit& unit) {
    const Columns columns =
        style == CellStyle::exact ? exact_columns(unit) : readable_columns(report, unit);
    return build_table(columns, rows_of(report, unit));
}

Table details_table(const SweepReport& report, const SideUnit& unit) {
    Columns columns{{"parties", parties_cell}};
    add_statistics(columns, unit, CellStyle::readable, true);
    return build_table(columns, rows_of(report, unit));
}

}  // namespace kexbench::report
