// What every report format carries besides the figures: the unit, the sweeps' contexts and the
// warnings about the folders. Offers ReportContext, report_preamble() and add_report_context().
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "context_header.hpp"
#include "folder_checks.hpp"
#include "time_units.hpp"

namespace kexbench::report {

struct SideContext {
    std::vector<LabelledContext> sweeps;  // one per sweep of the side, labelled by its folder
    std::optional<double> counter_hz;     // what times on this side are computed with
};

struct ReportContext {
    Unit unit = Unit::cycles;
    std::vector<SideContext> sides;  // one, or A then B; none: nothing to add to the report
    std::vector<Finding> findings;
};

// Text or markdown lines above the tables: the contexts (both sides' in a comparison, shared
// values once) and the unit the figures are in.
std::string report_preamble(const ReportContext& context, bool markdown);

// Adds "unit", "counter_hz" (or "counter_hz_a" and "counter_hz_b"), "context" and "warnings".
void add_report_context(nlohmann::ordered_json& json, const ReportContext& context);

}  // namespace kexbench::report
