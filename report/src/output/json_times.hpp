// The time figures of the JSON reports: for each cycle figure that a reader compares, the same
// in seconds under the key with "_s" appended, when the report's unit shows times. Offers
// add_sweep_times() and add_comparison_times().
#pragma once

#include <nlohmann/json.hpp>

#include "output/report_context.hpp"

namespace kexbench::report {

// `json` is what sweep_json() made.
void add_sweep_times(nlohmann::ordered_json& json, const ReportContext& context);

// `json` is what comparison_json() made.
void add_comparison_times(nlohmann::ordered_json& json, const ReportContext& context);

}  // namespace kexbench::report
