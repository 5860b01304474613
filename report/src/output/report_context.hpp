// What every report format shows of the result's context (analysis/report_result.hpp): the unit,
// the sweeps' contexts and the warnings about the folders. Offers report_preamble() and
// add_report_context().
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "analysis/report_result.hpp"
#include "output/context_header.hpp"

namespace kexbench::report {

// Text or markdown lines above the tables: the contexts (both sides' in a comparison, shared
// values once) and the unit the figures are in.
std::string report_preamble(const ReportContext& context, bool markdown);

// Adds "unit", "counter_hz" (or "counter_hz_a" and "counter_hz_b"), "context" (with each sweep's
// "readings") and "warnings".
void add_report_context(nlohmann::ordered_json& json, const ReportContext& context);

}  // namespace kexbench::report
