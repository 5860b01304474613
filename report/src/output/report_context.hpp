// What every report format carries besides the figures: the unit, the sweeps' contexts and the
// warnings about the folders. Offers ReportContext, report_preamble() and add_report_context().
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "analysis/core_cycle_side.hpp"
#include "analysis/folder_checks.hpp"
#include "analysis/time_units.hpp"
#include "output/context_header.hpp"

namespace kexbench::report {

struct SideContext {
    std::vector<LabelledContext> sweeps;  // one per sweep of the side, labelled by its folder
    std::optional<double> counter_hz;     // what times on this side are computed with
    std::vector<bool> readings;           // per sweep: it has every count's readings file
    // With the unit core cycles: per count, the runs kept and the core clock.
    std::vector<CoreCount> core_counts;
    bool canary = false;  // with core cycles: every sweep had a canary, so runs were selected
    // With core cycles through the reference: per sweep, its reference level in core cycles.
    std::vector<double> reference_levels;
    std::vector<std::optional<Interval>> reference_level_cis;  // per sweep, beside its level
    std::vector<std::size_t> references_near_level;            // per sweep, beside its level
};

struct ReportContext {
    Unit unit = Unit::cycles;
    // Core cycles through the reference exchange, on every side (the sides' reference_levels).
    bool through_reference = false;
    // Why the sides cannot be given in core cycles (without naming the folder); nothing when
    // they can.
    std::optional<std::string> core_cycles_unavailable;
    std::vector<SideContext> sides;  // one, or A then B; none: nothing to add to the report
    std::vector<Finding> findings;
};

// Text or markdown lines above the tables: the contexts (both sides' in a comparison, shared
// values once) and the unit the figures are in.
std::string report_preamble(const ReportContext& context, bool markdown);

// Adds "unit", "counter_hz" (or "counter_hz_a" and "counter_hz_b"), "context" (with each sweep's
// "readings") and "warnings".
void add_report_context(nlohmann::ordered_json& json, const ReportContext& context);

}  // namespace kexbench::report
