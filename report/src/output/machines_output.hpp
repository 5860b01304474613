// The table across machines in every format's terms: its tables (b per build and machine, the
// ratios and times within each machine, the exact long form), its text or markdown document and
// its JSON. Offers machines_table(), machines_ratio_table(), machines_exact_table(),
// markup_machines() and machines_json().
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/machine_table.hpp"
#include "analysis/report_result.hpp"
#include "output/markup_style.hpp"
#include "output/table.hpp"

namespace kexbench::report {

// One row per build, one column per machine: b with its interval; empty where it did not run.
Table machines_table(const MachineTable& table);
// The same rows and columns: b over the machine's cheapest, and the time of one derivation.
Table machines_ratio_table(const MachineTable& table);
// One row per build and machine, empty figures where it did not run: JSON's key names, full
// precision, bounds apart.
Table machines_exact_table(const MachineTable& table);

// The header a machine's column has: its user-given name, or "machine K" (named above the table).
std::string machine_column(const MachineTable& table, std::size_t machine);

std::string markup_machines(const ReportResult& result, const Style& style);

// The JSON document's "machines" and "builds".
nlohmann::ordered_json machines_json(const MachineTable& table);

}  // namespace kexbench::report
