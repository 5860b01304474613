// The sweep, details and comparison tables in the report's unit: cycle figures converted to
// seconds (time) or given a time column (both), the core-cycle columns added. Offers
// side_counter_hz(), side_core_counts() and the *_table_in_unit() functions.
#pragma once

#include <cstddef>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/sweep_report.hpp"
#include "output/report_context.hpp"
#include "output/report_tables.hpp"
#include "output/table.hpp"

namespace kexbench::report {

// The side's counter frequency, 0 when unknown (then the unit is cycles).
double side_counter_hz(const ReportContext& context, std::size_t side);

// The side's core-cycle figures per count; none outside core cycles.
const std::vector<CoreCount>& side_core_counts(const ReportContext& context, std::size_t side);

// Readable: the headline columns; exact: every column (CSV).
Table sweep_table_in_unit(const SweepReport& report, CellStyle style, const ReportContext& context);

// The classic statistics per count, readable (--details).
Table details_table_in_unit(const SweepReport& report, const ReportContext& context);

Table comparison_table_in_unit(const SweepComparison& comparison, CellStyle style,
                               const ReportContext& context);

}  // namespace kexbench::report
