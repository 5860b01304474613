/*
 * Turns a comparison of two sweeps into a table, in a short form for reading or a full one for
 * CSV. comparison_table picks the columns for the style and has rows_of flatten the comparison
 * into Row records; each column holds a function that renders its cell from one Row, and
 * build_table combines the two. Empty optionals in a Row stand for figures the row does not have,
 * and the cell functions decide how each style shows that. Changes are kept in percent, so the
 * comparison's ratios are converted while the rows are built.
 */
#include "output/comparison_table.hpp"

#include <optional>

#include "analysis/estimator.hpp"
#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/core_columns.hpp"
#include "output/interval_words.hpp"
#include "output/value_cells.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kUndefinedReadable = "-";
constexpr const char* kNoSignificantChange = "~";
constexpr const char* kUnsteadyMark = "unsteady";
constexpr const char* kUnboundedCell = "unbounded";

using Figure = std::optional<double>;

// A row of the table: a count both sides have, one side has, or what the rows sum up.
struct Row {
    // rows_of fills the fields from here to steady by position, and several neighbours share a
    // type, so a reordering could compile and swap columns silently.
    std::string name;  // the party count, "geomean" or the cost model's coefficient
    Figure estimate_a = std::nullopt, estimate_b = std::nullopt;
    Figure median_a = std::nullopt, median_b = std::nullopt;
    Figure change = std::nullopt;                      // in %
    std::optional<Interval> change_ci = std::nullopt;  // in %
    std::optional<bool> significant = std::nullopt, steady = std::nullopt;
    // Stay null for the geomean and the cost model's rows, which are not pushed through
    // with_cores; the cell functions test for null before reading.
    const CoreCount* core_a = nullptr;
    const CoreCount* core_b = nullptr;
};

using Columns = TableColumns<Row>;

std::optional<Interval> percent_of(const std::optional<Interval>& ratio) {
    if (!ratio) return std::nullopt;
    // A ratio of 1 is no change: 0.98 .. 1.03 becomes -2 .. +3.
    return Interval{(ratio->low - 1) * 100, (ratio->high - 1) * 100};
}

std::vector<Row> rows_of(const SweepComparison& comparison, bool exact, const SideUnit& a,
                         const SideUnit& b) {
    std::vector<Row> rows;
    const auto with_cores = [&](Row row, unsigned parties) {
        row.core_a = find_core_count(a.core_counts, parties);
        row.core_b = find_core_count(b.core_counts, parties);
        rows.push_back(std::move(row));
    };
    for (const CountComparison& c : comparison.counts)
        with_cores({std::to_string(c.parties), c.estimate_a, c.estimate_b, c.median_a, c.median_b,
                    c.change_percent, c.change_ci_percent, c.significant, c.steady},
                   c.parties);
    if (exact) {
        // One-sided counts as rows too, so that a script reading only the CSV still sees them.
        for (const OneSidedCount& count : comparison.only_in_a) {
            // The change, its interval and the flags stay empty, since there is nothing on the
            // other side to compare with.
            Row row{std::to_string(count.parties)};
            row.estimate_a = count.estimate;
            with_cores(std::move(row), count.parties);
        }
        for (const OneSidedCount& count : comparison.only_in_b) {
            Row row{std::to_string(count.parties)};
            row.estimate_b = count.estimate;
            with_cores(std::move(row), count.parties);
        }
    }
    // Has no medians and no steadiness, so those cells have no value to show and the row is not
    // marked unsteady.
    Row geomean{"geomean"};
    geomean.estimate_a = comparison.geomean_estimate_a;
    geomean.estimate_b = comparison.geomean_estimate_b;
    if (comparison.geomean_ratio) geomean.change = (*comparison.geomean_ratio - 1) * 100;
    geomean.change_ci = percent_of(comparison.geomean_ci);
    geomean.significant = comparison.geomean_significant;
    rows.push_back(std::move(geomean));
    if (!exact) return rows;
    // The cost model's ratios B / A, as changes in % like the rows above.
    const auto model_row = [&](const char* name, const Figure& ratio,
                               const std::optional<Interval>& interval) {
        Row row{name};
        if (ratio) row.change = (*ratio - 1) * 100;
        row.change_ci = percent_of(interval);
        // Judged on the ratio, where 1 means no change. A missing interval gives false and not an
        // unset value, so the exact cell then reads "false", unlike a row whose significance is
        // unset.
        row.significant = interval && !interval->contains(1);
        rows.push_back(std::move(row));
    };
    model_row("derivation", comparison.derivation_ratio, comparison.derivation_ratio_ci);
    model_row("key_generation", comparison.key_generation_ratio,
              comparison.key_generation_ratio_ci);
    return rows;
}

std::string change_percent(double value) { return format_percent(value, true); }
std::string bool_cell(const std::optional<bool>& value) {
    return value ? (*value ? "true" : "false") : "";
}

// A change interval in %: "unbounded" where its bounds say nothing (see unbounded_ratio).
bool unbounded_percent(const std::optional<Interval>& percent) {
    // The row holds percentages but unbounded_ratio judges ratios, so the interval is converted
    // back first.
    return percent && unbounded_ratio(ratio_of_percent(*percent));
}

std::string change_interval(const std::optional<Interval>& percent) {
    if (!percent) return kUndefinedReadable;
    if (unbounded_percent(percent)) return kUnboundedCell;
    return change_percent(percent->low) + " .. " + change_percent(percent->high);
}

// CSV: the bounds, or "unbounded" in both cells.
std::string exact_bound(const std::optional<Interval>& percent, double Interval::*bound) {
    // The pointer to member picks low or high, so one function serves both bound columns and both
    // get "unbounded" from the same test on the whole interval.
    if (!percent) return "";
    return unbounded_percent(percent) ? kUnboundedCell : format_exact((*percent).*bound);
}

// "~ +0.31%" where the row was judged unchanged, with the estimate; else the change itself.
std::string change_cell(const Row& row) {
    // A row counts as unchanged only with an interval and an explicit false; where either is
    // missing, the plain change is shown with no claim about it.
    if (row.change_ci && row.significant && !*row.significant) {
        std::string cell = kNoSignificantChange;
        if (row.change) cell += ' ' + change_percent(*row.change);
        return cell;
    }
    return row.change ? change_percent(*row.change) : kUndefinedReadable;
}

// A side's cycle figure, converted with that side's counter.
void add_side_figure(Columns& columns, const FigureStyle& figures, const std::string& header,
                     bool beside, Figure Row::*figure, double hz) {
    const bool exact = figures.style == CellStyle::exact;
    // Two renderings of the same field go to add_figure, one in cycles and one in seconds. Both
    // capture by value, because the columns are used after this function has returned.
    add_figure<Row>(
        columns, figures, header, beside,
        [figure, exact](const Row& row) {
            if (exact) return exact_or_empty(row.*figure);
            return row.*figure ? format_cycles(*(row.*figure)) : kUndefinedReadable;
        },
        [figure, hz, style = figures.style](const Row& row) {
            return seconds_cell(row.*figure, hz, style);
        });
}

Columns readable_columns(const SweepComparison& comparison, const SideUnit& a, const SideUnit& b) {
    // Side a's unit stands for the whole table, so both sides have to be given in the same unit;
    // the counter rates may differ, as each side's is passed on separately.
    const FigureStyle figures{a.unit, CellStyle::readable};
    const std::string estimate = comparison.statistic.name;
    Columns columns{{"parties", [](const Row& row) { return row.name; }}};
    add_side_figure(columns, figures, estimate + " A", true, &Row::estimate_a, a.counter_hz);
    add_side_figure(columns, figures, estimate + " B", true, &Row::estimate_b, b.counter_hz);
    columns.push_back({"change", change_cell});
    columns.push_back({confidence_label() + " interval",
                       [](const Row& row) { return change_interval(row.change_ci); }});
    columns.push_back({"",
                       [](const Row& row) {
                           // Steadiness that is unset, as in the geomean row, leaves no mark; only
                           // an explicit false does.
                           std::string mark = row.steady && !*row.steady ? kUnsteadyMark : "";
                           const auto few = [](const CoreCount* c) {
                               return c && c->few_quiet_runs;
                           };
                           if (few(row.core_a) || few(row.core_b))
                               mark = with_mark(mark, kFewQuietMark);
                           return mark;
                       },
                       Align::left});
    return columns;
}

Columns exact_columns(const SideUnit& a, const SideUnit& b) {
    const FigureStyle figures{a.unit, CellStyle::exact};
    Columns columns{{"parties", [](const Row& row) { return row.name; }}};
    add_side_figure(columns, figures, "estimate_a", true, &Row::estimate_a, a.counter_hz);
    add_side_figure(columns, figures, "estimate_b", true, &Row::estimate_b, b.counter_hz);
    add_side_figure(columns, figures, "median_a", false, &Row::median_a, a.counter_hz);
    add_side_figure(columns, figures, "median_b", false, &Row::median_b, b.counter_hz);
    columns.push_back(
        {"change_percent", [](const Row& row) { return exact_or_empty(row.change); }});
    columns.push_back({"change_ci_low_percent",
                       [](const Row& row) { return exact_bound(row.change_ci, &Interval::low); }});
    columns.push_back({"change_ci_high_percent",
                       [](const Row& row) { return exact_bound(row.change_ci, &Interval::high); }});
    columns.push_back({"significant", [](const Row& row) { return bool_cell(row.significant); }});
    columns.push_back({"steady", [](const Row& row) { return bool_cell(row.steady); }});
    // One side with core figures is enough to add the columns for both, so the _a and _b columns
    // come in pairs.
    if (a.core_counts.empty() && b.core_counts.empty()) return columns;
    // Each side's own figures of the count, empty where that side lacks it.
    const auto per_side = [&](const std::string& key, auto cell) {
        for (const auto& [suffix, core] :
             {std::pair{"_a", &Row::core_a}, std::pair{"_b", &Row::core_b}})
            columns.push_back({key + suffix, [cell, core](const Row& row) {
                                   return row.*core ? cell(*(row.*core)) : std::string();
                               }});
    };
    per_side("quiet_runs", [](const CoreCount& c) { return std::to_string(c.quiet_runs); });
    per_side("core_hz", [](const CoreCount& c) { return format_exact(c.core_hz); });
    // preempted_runs may be absent even where the side has the count, which also gives an empty
    // cell.
    per_side("preempted_runs", [](const CoreCount& c) {
        return c.preempted_runs ? std::to_string(*c.preempted_runs) : "";
    });
    per_side("kept_runs", [](const CoreCount& c) { return std::to_string(c.kept_runs); });
    return columns;
}

}  // namespace

Table comparison_table(const SweepComparison& comparison, CellStyle style, const SideUnit& a,
                       const SideUnit& b) {
    // One flag picks both the columns and the rows. They have to agree: the readable columns with
    // exact rows would also print one-sided counts and the cost model's rows.
    const bool exact = style == CellStyle::exact;
    const Columns columns = exact ? exact_columns(a, b) : readable_columns(comparison, a, b);
    return build_table(columns, rows_of(comparison, exact, a, b));
}

}  // namespace kexbench::report
