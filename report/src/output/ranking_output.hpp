// The ranking of builds in every format's terms: its two tables (the builds by b, the predicted
// setups), its text or markdown document and its JSON. Offers ranking_table(), prediction_table(),
// markup_ranking() and ranking_json().
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/report_result.hpp"
#include "output/markup_style.hpp"
#include "output/report_tables.hpp"
#include "output/table.hpp"

namespace kexbench::report {

// One row per build, cheapest first; exact: JSON's key names, full precision, bounds apart.
Table ranking_table(const Ranking& ranking, CellStyle style);
// One row per build and group size (--at), the builds in ranked order.
Table prediction_table(const Ranking& ranking, CellStyle style);

std::string markup_ranking(const ReportResult& result, const Style& style);

// The JSON document's "ranking" (and "predicted" in each entry with --at), "at", "fit_counts".
nlohmann::ordered_json ranking_json(const Ranking& ranking);

// The builds' labels in side order, to name their contexts.
std::vector<std::string> ranking_names(const ReportResult& result);

}  // namespace kexbench::report
