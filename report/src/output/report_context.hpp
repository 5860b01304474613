// What every report format shows of the result's context (analysis/report_result.hpp): the unit,
// the sweeps' contexts and the warnings about the folders. Offers report_preamble() and
// add_report_context() and findings_json().
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/report_result.hpp"
#include "output/context_header.hpp"

namespace kexbench::report {

// Text or markdown lines above the tables: the contexts (both sides' in a comparison, shared
// values once) and the unit the figures are in; `names` names the sides instead of A and B.
std::string report_preamble(const ReportContext& context, bool markdown,
                            const std::vector<std::string>& names = {});

// Adds "unit", "counter_hz" (or "counter_hz_a" and "counter_hz_b"), "context" (with each sweep's
// "readings") and "warnings"; with `names`, "context" is a list of each side's name ("label") and
// sweeps ("sweeps") instead.
void add_report_context(nlohmann::ordered_json& json, const ReportContext& context,
                        const std::vector<std::string>& names = {});

// JSON's "warnings": each finding's kind, severity, message and files.
nlohmann::ordered_json findings_json(const std::vector<Finding>& findings);

}  // namespace kexbench::report
