// B against A as one table, built once in the report's unit, each side's cycles converted with
// its own counter. Offers comparison_table().
#pragma once

#include "analysis/comparison.hpp"
#include "output/report_tables.hpp"
#include "output/table.hpp"

namespace kexbench::report {

// Readable: only the party counts in both sides and a closing geometric-mean row; a count with
// too few quiet runs on either side is marked. Exact: also one row per count present in one side
// only, with the other side empty, the cost model's ratios, and with core cycles each side's
// quiet runs and core clock. Changes are ratios and read the same in every unit.
Table comparison_table(const SweepComparison& comparison, CellStyle style, const SideUnit& a,
                       const SideUnit& b);

}  // namespace kexbench::report
