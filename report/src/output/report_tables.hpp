// What the sweep and comparison tables share: a side's counts in order, why one has no estimate,
// the side's unit. Offers SweepRow, sweep_rows(), no_estimate_words(), SideUnit and side_unit().
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "analysis/core_cycle_side.hpp"
#include "analysis/report_result.hpp"
#include "analysis/sweep_report.hpp"
#include "analysis/time_units.hpp"
#include "output/table_columns.hpp"

namespace kexbench::report {

// A sweep table's rows in ascending party count: its counts, and those without an estimate.
struct SweepRow {
    unsigned parties = 0;
    const CountSummary* count = nullptr;         // null: a count without an estimate
    const CountWithoutEstimate* lost = nullptr;  // otherwise
};
std::vector<SweepRow> sweep_rows(const SweepReport& report);

// Why a count has no estimate: "no estimate: 37 of 1000 runs unpreempted".
std::string no_estimate_words(const CountWithoutEstimate& count);

// What a side's tables show their figures in: the report's unit, the counter that converts its
// cycles to seconds, and in core cycles each count's runs kept and core clock.
struct SideUnit {
    Unit unit = Unit::cycles;
    double counter_hz = 0;                   // 0 when unknown (then the unit is cycles)
    std::span<const CoreCount> core_counts;  // none outside core cycles
};

// The side's; no counter and no core counts for a side the context does not hold.
SideUnit side_unit(const ReportContext& context, std::size_t side);

}  // namespace kexbench::report
