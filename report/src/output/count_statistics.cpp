/*
 * Reads statistics off a count through one table of rows, each with a function that returns
 * nothing, a whole number or a real one. The cell and figure functions both call that function and
 * branch on the alternative it returns, so a row's return type matters as much as its kind.
 * Callers see the rows in table order, so moving one moves it in their output.
 */
#include "output/count_statistics.hpp"

#include "common/number_format.hpp"

namespace kexbench::report {
namespace {

// The cast names the variant's whole-number alternative exactly, so the conversion does not depend
// on which integer type std::size_t is on the platform.
StatisticValue whole(std::size_t value) { return static_cast<std::uint64_t>(value); }

// A missing value becomes the variant's first alternative, std::monostate, which keeps "undefined"
// distinct from a real 0.
StatisticValue real(const std::optional<double>& value) {
    return value ? StatisticValue(*value) : StatisticValue();
}

// Adding a statistic is one row here (and, if Summary lacks it, one field in summarise()).
constexpr StatisticRow kRows[] = {
    {"runs", "runs", StatisticKind::number, false, true,
     [](const CountSummary& c) { return whole(c.stats.runs); }},
    {"min", "min", StatisticKind::cycles, false, true,
     [](const CountSummary& c) { return StatisticValue(c.stats.min); }},
    {"median", "median", StatisticKind::cycles, true, true,
     [](const CountSummary& c) { return StatisticValue(c.stats.median); }},
    {"mean", "mean", StatisticKind::cycles, false, true,
     [](const CountSummary& c) { return StatisticValue(c.stats.mean); }},
    {"stddev", "stddev", StatisticKind::cycles, false, true,
     [](const CountSummary& c) { return real(c.stats.stddev); }},
    {"cov_percent", "CV", StatisticKind::percent, false, true,
     [](const CountSummary& c) { return real(c.stats.cov_percent); }},
    {"p5", "p5", StatisticKind::cycles, false, true,
     [](const CountSummary& c) { return StatisticValue(c.stats.p5); }},
    {"p95", "p95", StatisticKind::cycles, false, true,
     [](const CountSummary& c) { return StatisticValue(c.stats.p95); }},
    {"max", "max", StatisticKind::cycles, false, true,
     [](const CountSummary& c) { return StatisticValue(c.stats.max); }},
    {"far_outliers", "far out", StatisticKind::number, false, true,
     [](const CountSummary& c) { return whole(c.stats.far_outliers); }},
    {"median_per_derivation", "median/deriv", StatisticKind::cycles, false, true,
     [](const CountSummary& c) { return real(c.median_per_derivation); }},
    // The middle half of the runs: a spread that the slow tail of a busy host barely moves.
    {"iqr", "IQR", StatisticKind::cycles, false, false,
     [](const CountSummary& c) { return StatisticValue(c.stats.q3 - c.stats.q1); }},
};

}  // namespace

// The span views an array of static storage, so callers may keep it and references to its rows.
std::span<const StatisticRow> count_statistics() { return kRows; }

std::string statistic_cell(const StatisticRow& row, const CountSummary& count, CellStyle style) {
    const StatisticValue value = row.value(count);
    const bool exact = style == CellStyle::exact;
    // Handled before the number branches, as the std::get<double> below would throw on an
    // undefined value.
    if (std::holds_alternative<std::monostate>(value)) return exact ? "" : "-";
    // A whole number in a `number` row, such as runs, prints in full even in the readable style;
    // in a row of another kind it is shortened as cycles.
    if (const auto* n = std::get_if<std::uint64_t>(&value))
        return exact || row.kind == StatisticKind::number ? format_exact(*n)
                                                          : format_cycles(static_cast<double>(*n));
    const double x = std::get<double>(value);
    if (exact) return format_exact(x);
    // Anything that is not a percentage is formatted as cycles here, so a `number` row should
    // return a whole number to avoid that.
    return row.kind == StatisticKind::percent ? format_percent(x) : format_cycles(x);
}

// The row's kind is not looked at: a percentage or a number of runs comes back as a plain figure
// too, so the caller must check the kind before converting units.
std::optional<double> statistic_figure(const StatisticRow& row, const CountSummary& count) {
    const StatisticValue value = row.value(count);
    if (const auto* n = std::get_if<std::uint64_t>(&value)) return static_cast<double>(*n);
    if (const auto* x = std::get_if<double>(&value)) return *x;
    return std::nullopt;
}

}  // namespace kexbench::report
