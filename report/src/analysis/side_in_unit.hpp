// A reviewed side summarised in the report's unit: counter ticks as loaded, or core cycles by
// the canary's quiet runs or through the reference. Offers summarise_in_unit().
#pragma once

#include "analysis/report_result.hpp"
#include "analysis/reviewed_side.hpp"
#include "analysis/sweep_report.hpp"
#include "analysis/time_units.hpp"

namespace kexbench::report {

// With core cycles, `context` learns what was kept: the counts' runs and clocks, the levels.
SweepReport summarise_in_unit(const ReviewedSide& side, Unit unit, SideContext& context,
                              bool by_reference);

}  // namespace kexbench::report
