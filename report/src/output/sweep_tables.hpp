// A sweep's tables, built once in the side's unit: the headline figures or, exact, every column
// (CSV), and the classic statistics (--details). Offers sweep_table() and details_table().
#pragma once

#include "analysis/sweep_report.hpp"
#include "output/report_tables.hpp"
#include "output/table.hpp"

namespace kexbench::report {

// Readable: parties, runs, the estimate and its interval, steadiness (with core cycles the quiet
// runs and core clock after "runs", and their marks). Exact: every column, headline and classic
// statistics alike, the core-cycle ones at the end. "runs" counts every run of the count, while
// the figures are over those kept. With time every cycle figure is in seconds; with both the
// headline figures (exact: and those marked so) have their seconds next to them.
Table sweep_table(const SweepReport& report, CellStyle style, const SideUnit& unit);

// The classic statistics per count, readable; with time in seconds, with both in cycles only, as
// the headline table already shows times and this one would pass 100 columns.
Table details_table(const SweepReport& report, const SideUnit& unit);

}  // namespace kexbench::report
