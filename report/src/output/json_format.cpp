// --format json: the report's own JSON document (schema in docs/report.md), times and contexts
// included.
#include "output/core_columns.hpp"
#include "output/escaped_text.hpp"
#include "output/instruction_output.hpp"
#include "output/json_report.hpp"
#include "output/json_times.hpp"
#include "output/machines_output.hpp"
#include "output/ranking_output.hpp"
#include "output/report_context.hpp"
#include "output/report_format.hpp"
#include "output/report_tables.hpp"

namespace kexbench::report {
namespace {

// The JSON document with the unit's time figures and the sweeps' contexts added.
template <typename AddTimes>
std::string json_document(nlohmann::ordered_json json, AddTimes add_times,
                          const ReportContext& context) {
    add_times(json, context);
    if (context.sides.size() == 1)
        add_core_json(json, side_unit(context, 0).core_counts);
    else
        add_core_comparison_json(json, side_unit(context, 0).core_counts,
                                 side_unit(context, 1).core_counts);
    add_report_context(json, context);
    // Invalid UTF-8 in a value read from a file becomes U+FFFD instead of stopping the dump.
    return escaped_json(
               json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
           '\n';
}
class JsonFormat : public ReportFormat {
  public:
    std::string sweep(const ReportResult& result, bool) const override {
        return json_document(sweep_json(result.sides.front().report), add_sweep_times,
                             result.context);
    }
    std::string comparison(const ReportResult& result) const override {
        return json_document(comparison_json(*result.comparison), add_comparison_times,
                             result.context);
    }
    std::string ranking(const ReportResult& result) const override {
        nlohmann::ordered_json json = ranking_json(*result.ranking);
        add_report_context(json, result.context, ranking_names(result));
        return escaped_json(
                   json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
               '\n';
    }
    std::string machines(const ReportResult& result) const override {
        nlohmann::ordered_json json = machines_json(*result.machines);
        json["unit"] = unit_name(result.context.unit);
        // The warnings as every report gives them; the contexts are the machines'.
        json["warnings"] = findings_json(result.context.findings);
        return escaped_json(
                   json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
               '\n';
    }
    std::string instruction_sweep(const InstructionSide& side,
                                  const InstructionSummary& summary) const override {
        return instruction_summary_json(side, summary);
    }
    std::string instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                       const InstructionComparison& comparison) const override {
        return instruction_comparison_json(a, b, comparison);
    }
};

}  // namespace

const ReportFormat& json_format() {
    static const JsonFormat format;
    return format;
}

}  // namespace kexbench::report
