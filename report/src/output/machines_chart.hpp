// The chart of a table across machines: the answer on top (each machine's cheapest build), then
// one panel per machine, its builds cheapest first, each b a dot on an axis all panels share
// with its interval as a bar, and beside it b over the machine's cheapest and its time.
// Offers render_machines_svg().
#pragma once

#include <string>

#include "analysis/report_result.hpp"

namespace kexbench::report {

std::string render_machines_svg(const ReportResult& result);

}  // namespace kexbench::report
