// Shows a table's cycle figures in the report's unit: cycles as built, seconds next to them
// (both) or seconds instead (time). Offers CycleColumn and apply_unit().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/log_interval.hpp"
#include "analysis/time_units.hpp"
#include "output/report_tables.hpp"
#include "output/table.hpp"

namespace kexbench::report {

struct CycleColumn {
    std::string header;  // of the table's column that holds the figure in cycles
    // The raw figure per table row; nothing leaves that cell as it is (an undefined figure).
    std::vector<std::optional<double>> cycles;
    double counter_hz = 0;  // that converts this column's cycles
    bool paired = false;    // with both: gets a time column next to it (the others stay cycles)
    // For a column of intervals ("low .. high" in readable tables): one per row, instead of
    // `cycles`.
    std::vector<std::optional<Interval>> intervals;
};

// Exact style: time columns are named "<header>_s" and hold seconds; readable: "<header> time"
// next to cycles, or the same header with times such as "52.34 µs" instead of cycles.
void apply_unit(Table& table, const std::vector<CycleColumn>& columns, Unit unit, CellStyle style);

}  // namespace kexbench::report
