// Lays out sweep and comparison reports as tables: readable figures for text and markdown,
// exact ones (and machine-friendly headers) for CSV. Offers sweep_table() and comparison_table().
#pragma once

#include "comparison.hpp"
#include "sweep_report.hpp"
#include "table.hpp"

namespace kexbench::report {

enum class CellStyle {
    readable,  // k/M suffixes, rounded percentages, "~" for a change that is not significant
    exact,     // full-precision numbers, empty cells for undefined figures, JSON key names
};

Table sweep_table(const SweepReport& report, CellStyle style);

// Readable: only the party counts in both sweeps and a closing geometric-mean row.
// Exact: also one row per count present in one sweep only, with the other side empty.
Table comparison_table(const SweepComparison& comparison, CellStyle style);

}  // namespace kexbench::report
