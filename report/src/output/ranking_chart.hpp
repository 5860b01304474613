// The chart of a ranking: the answer on top, then one row per build, cheapest first, its b as a
// dot on a shared axis with its interval as a bar and its ratio to the cheapest beside it.
// Offers render_ranking_svg().
#pragma once

#include <string>

#include "analysis/report_result.hpp"

namespace kexbench::report {

std::string render_ranking_svg(const ReportResult& result);

}  // namespace kexbench::report
