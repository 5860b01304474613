// Lays out sweep and comparison reports as tables: readable figures for text and markdown,
// exact ones (and machine-friendly headers) for CSV. Offers sweep_table(), details_table() and
// comparison_table().
#pragma once

#include "analysis/comparison.hpp"
#include "analysis/sweep_report.hpp"
#include "output/table.hpp"

namespace kexbench::report {

enum class CellStyle {
    readable,  // k/M suffixes, rounded percentages, "~" for a change that is not significant
    exact,     // full-precision numbers, empty cells for undefined figures, JSON key names
};

// Readable: the headline columns (estimate, its interval, steadiness). Exact: every column,
// headline and classic statistics alike.
// A sweep table's rows in ascending party count: its counts, and those without an estimate.
struct SweepRow {
    unsigned parties = 0;
    const CountSummary* count = nullptr;         // null: a count without an estimate
    const CountWithoutEstimate* lost = nullptr;  // otherwise
};
std::vector<SweepRow> sweep_rows(const SweepReport& report);

// Why a count has no estimate: "no estimate: 37 of 1000 runs unpreempted".
std::string no_estimate_words(const CountWithoutEstimate& count);

Table sweep_table(const SweepReport& report, CellStyle style);

// The classic statistics per count (median, mean, spread, outliers), readable.
Table details_table(const SweepReport& report);

// Readable: only the party counts in both sides and a closing geometric-mean row.
// Exact: also one row per count present in one side only, with the other side empty.
Table comparison_table(const SweepComparison& comparison, CellStyle style);

}  // namespace kexbench::report
