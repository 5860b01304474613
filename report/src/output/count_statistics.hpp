// The per-count statistics every format shows, defined once: key (JSON, CSV), label (text,
// markdown), how each is read off a count and whether it converts with the unit.
// Offers StatisticValue, the StatisticRow table (count_statistics()) and statistic_cell().
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "analysis/sweep_report.hpp"
#include "output/table_columns.hpp"

namespace kexbench::report {

// Undefined (JSON null, an empty or "-" cell), a whole number, or a real one.
using StatisticValue = std::variant<std::monostate, std::uint64_t, double>;

enum class StatisticKind {
    number,   // runs, outliers: no unit
    cycles,   // converts with --unit (seconds next to it or instead)
    percent,  // a ratio, the same in every unit
};

struct StatisticRow {
    const char* key;    // JSON key and CSV header
    const char* label;  // text and markdown header
    StatisticKind kind;
    // With --unit both, the exact tables (CSV) put its time in a column next to it.
    bool time_beside_in_exact;
    // In the --details table of text and markdown too (CSV and JSON carry every row); that
    // table is at its 100 columns.
    bool in_details;
    StatisticValue (*value)(const CountSummary& count);
};

// In the order the tables and JSON list them.
std::span<const StatisticRow> count_statistics();

// "-" / "" for an undefined value; readable: k/M suffixes and rounded percentages.
std::string statistic_cell(const StatisticRow& row, const CountSummary& count, CellStyle style);

// The value as cycles for the unit's conversion; nothing when undefined.
std::optional<double> statistic_figure(const StatisticRow& row, const CountSummary& count);

}  // namespace kexbench::report
