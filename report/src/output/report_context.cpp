#include "output/report_context.hpp"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <variant>

#include "common/number_format.hpp"
#include "output/table.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

std::string unit_line(const ReportContext& context) {
    if (context.unit == Unit::core_cycles)
        return context.through_reference
                   ? "unit: core cycles, each run through the reference exchange read with it "
                     "(below); counter ticks with --unit cycles"
                   : "unit: core cycles (per run: its counter ticks x the core clock read just "
                     "before it / tsc_hz); counter ticks with --unit cycles";
    if (!shows_time(context.unit)) {
        bool known = !context.sides.empty();
        for (const SideContext& side : context.sides) known = known && side.counter_hz;
        return known ? "unit: cycles of the time-stamp counter (counter ticks at tsc_hz; times "
                       "with --unit time or both)"
                     : "unit: cycles of the time-stamp counter (counter ticks; times need tsc_hz "
                       "in context.txt)";
    }
    std::string line = context.unit == Unit::time ? "unit: seconds, from cycles at "
                                                  : "unit: cycles and seconds, at ";
    const char* names[] = {"A ", "B "};
    for (std::size_t i = 0; i < context.sides.size(); ++i) {
        if (i > 0) line += ", ";
        if (context.sides.size() > 1) line += names[i % 2];
        line += format_ghz(context.sides[i].counter_hz.value_or(0));
    }
    return line + " (tsc_hz in context.txt)";
}

// Below the unit line, unless the figures are core cycles: whether they could be.
std::string core_cycles_line(const ReportContext& context) {
    if (context.unit == Unit::core_cycles) return "";
    if (context.core_cycles_unavailable)
        return "core cycles: not available (" + *context.core_cycles_unavailable + ")";
    return "core cycles: with --unit core-cycles (counter ticks x core clock / tsc_hz)";
}

// Yes/no and whole numbers as JSON's own values, text, times and party counts as the file has them.
Json json_value(const ContextEntry& entry) {
    switch (entry.type) {
        case formats::ContextType::yes_no:
            return std::get<bool>(entry.value);
        case formats::ContextType::whole:
        case formats::ContextType::whole_above_0:
        case formats::ContextType::hz:
            return std::get<std::uint64_t>(entry.value);
        case formats::ContextType::text:
        case formats::ContextType::utc_time:
        case formats::ContextType::party_counts:
            break;
    }
    return entry.text;
}

Json context_json(const std::optional<RunContext>& context) {
    if (!context) return nullptr;
    Json values = Json::object();
    for (const ContextEntry& entry : context_entries(*context))
        values[entry.key] = json_value(entry);
    return values;
}

Json side_json(const SideContext& side) {
    Json sweeps = Json::array();
    for (std::size_t i = 0; i < side.sweeps.size(); ++i) {
        const LabelledContext& sweep = side.sweeps[i];
        sweeps.push_back(
            {{"folder", sweep.label},
             {"context", context_json(sweep.context)},
             {"readings", i < side.readings.size() && side.readings[i]},
             {"reference_cycles",
              i < side.reference_levels.size() ? Json(side.reference_levels[i]) : Json(nullptr)},
             {"reference_level",
              i < side.reference_levels.size() ? Json(side.reference_levels[i]) : Json(nullptr)},
             {"reference_level_ci",
              i < side.reference_level_cis.size() && side.reference_level_cis[i]
                  ? Json::array(
                        {side.reference_level_cis[i]->low, side.reference_level_cis[i]->high})
                  : Json(nullptr)},
             {"references_near_level", i < side.references_near_level.size()
                                           ? Json(side.references_near_level[i])
                                           : Json(nullptr)}});
    }
    return sweeps;
}

Json hz_json(const std::optional<double>& hz) { return hz ? Json(*hz) : Json(nullptr); }

}  // namespace

std::string report_preamble(const ReportContext& context, bool markdown,
                            const std::vector<std::string>& names) {
    if (context.sides.empty()) return "";
    // Short names: the headings already give the folders. A sweep of a set goes by its
    // subfolder ("3", "A/3"), a side of one sweep by its folder, or by "A" or "B".
    std::vector<ContextSide> sides;
    const char* side_names[] = {"A", "B"};
    const bool comparison = context.sides.size() > 1;
    for (std::size_t s = 0; s < context.sides.size(); ++s) {
        const auto& side = context.sides[s].sweeps;
        const std::string name = s < names.size() ? names[s] : comparison ? side_names[s % 2] : "";
        ContextSide& named = sides.emplace_back(ContextSide{name, {}});
        for (const LabelledContext& sweep : side) {
            const std::string sub = std::filesystem::path(sweep.label).filename().string();
            std::string label = named.name;
            if (side.size() > 1) label += (comparison ? "/" : "") + sub;
            if (label.empty()) label = sweep.label;
            named.sweeps.push_back({label, sweep.context});
        }
    }
    std::string out = context_header(sides, markdown);
    for (const std::string& line : {unit_line(context), core_cycles_line(context)})
        if (!line.empty()) out += markdown ? "- " + escape_markdown(line) + '\n' : line + '\n';
    out += '\n';
    return out;
}

void add_report_context(Json& json, const ReportContext& context,
                        const std::vector<std::string>& names) {
    if (context.sides.empty()) return;
    json["unit"] = unit_name(context.unit);
    if (!names.empty()) {
        Json sides = Json::array();
        for (std::size_t s = 0; s < context.sides.size() && s < names.size(); ++s)
            sides.push_back({{"label", names[s]}, {"sweeps", side_json(context.sides[s])}});
        json["context"] = std::move(sides);
    } else if (context.sides.size() == 1) {
        json["counter_hz"] = hz_json(context.sides[0].counter_hz);
        json["context"] = side_json(context.sides[0]);
    } else if (context.sides.size() == 2) {
        json["counter_hz_a"] = hz_json(context.sides[0].counter_hz);
        json["counter_hz_b"] = hz_json(context.sides[1].counter_hz);
        json["context"] = {{"a", side_json(context.sides[0])}, {"b", side_json(context.sides[1])}};
    }
    json["warnings"] = findings_json(context.findings);
}

Json findings_json(const std::vector<Finding>& findings) {
    Json warnings = Json::array();
    for (const Finding& finding : findings) {
        Json files = Json::array();
        for (const auto& file : finding.files) files.push_back(file.string());
        warnings.push_back({{"kind", finding_kind_name(finding.kind)},
                            {"severity", finding.warning ? "warning" : "note"},
                            {"message", finding.message},
                            {"files", std::move(files)}});
    }
    return warnings;
}

}  // namespace kexbench::report
