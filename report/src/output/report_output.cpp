#include "report_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "json_report.hpp"
#include "number_format.hpp"
#include "report_tables.hpp"

namespace kexbench::report {
namespace {

struct ModelLine {
    std::string name;
    std::string value;
};

std::string r2_text(const std::optional<double>& r2) {
    if (!r2) return "undefined (all medians are equal)";
    // Enough decimals to show where the fit stops being perfect: 0.999999600, not 1.000000.
    const double shortfall = 1 - *r2;
    int decimals = 6;
    if (shortfall > 0 && shortfall < 1e-4)
        decimals = std::min(12, static_cast<int>(std::ceil(-std::log10(shortfall))) + 2);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, *r2);
    return buffer;
}

std::vector<ModelLine> model_lines(const CostModel& model) {
    std::string residual = "undefined (all medians are 0)";
    if (model.max_residual_percent)
        residual = format_percent(*model.max_residual_percent, true) +
                   " at N = " + std::to_string(model.max_residual_parties);
    return {
        {"key generation per party (a)", format_cycles(model.key_generation_per_party) + " cycles"},
        {"one derivation (b)", format_cycles(model.derivation) + " cycles"},
        {"R^2", r2_text(model.r2)},
        {"largest relative residual", residual},
    };
}

std::string not_fitted_text(const SweepReport& report) {
    return "not fitted: it needs the medians of at least " + std::to_string(kMinPartyCountsForFit) +
           " party counts, and this folder has " + std::to_string(report.counts.size());
}

constexpr const char* kModelFormula = "cycles(N) = a*N + b*N*(N-1)";

std::string sweep_text(const SweepReport& report, const ReportContext& context) {
    std::string out = "kexbench results in " + report.folder + "\n\n";
    out += report_preamble(context, false);
    out += render_text(sweep_table(report, CellStyle::readable));
    out += "\nCost model, least squares fit to the medians: ";
    if (!report.model) return out + not_fitted_text(report) + "\n";
    out += std::string(kModelFormula) + "\n";
    const auto lines = model_lines(*report.model);
    std::size_t width = 0;
    for (const ModelLine& line : lines) width = std::max(width, line.name.size());
    for (const ModelLine& line : lines)
        out += "  " + line.name + ':' + std::string(width - line.name.size() + 1, ' ') +
               line.value + '\n';
    return out;
}

std::string sweep_markdown(const SweepReport& report, const ReportContext& context) {
    std::string out = "**kexbench results in " + escape_markdown(report.folder) + "**\n\n";
    out += report_preamble(context, true);
    out += render_markdown(sweep_table(report, CellStyle::readable));
    out += "\n**Cost model**, least squares fit to the medians: ";
    if (!report.model) return out + not_fitted_text(report) + ".\n";
    out += "`" + std::string(kModelFormula) + "`\n\n";
    for (const ModelLine& line : model_lines(*report.model))
        out += "- " + escape_markdown(line.name) + ": " + escape_markdown(line.value) + '\n';
    return out;
}

std::string one_sided_list(const std::vector<OneSidedCount>& counts) {
    std::string list;
    for (const OneSidedCount& count : counts)
        list += (list.empty() ? "" : ", ") + std::to_string(count.parties);
    return list;
}

std::string comparison_notes(const SweepComparison& comparison, bool markdown) {
    std::string notes = markdown ? "\n" : "";
    const std::string bullet = markdown ? "- " : "";
    notes += bullet + "change: (median B - median A) / median A; \"~\" when p >= 0.05 " +
             "(two-sided Mann-Whitney U test)\n";
    if (!comparison.only_in_a.empty())
        notes += bullet + "party counts only in A: " + one_sided_list(comparison.only_in_a) + '\n';
    if (!comparison.only_in_b.empty())
        notes += bullet + "party counts only in B: " + one_sided_list(comparison.only_in_b) + '\n';
    if (comparison.counts.empty()) notes += bullet + "no party count is in both folders\n";
    return notes;
}

}  // namespace

std::string render_sweep_report(const SweepReport& report, OutputFormat format,
                                const ReportContext& context) {
    switch (format) {
        case OutputFormat::csv:
            return render_csv(sweep_table(report, CellStyle::exact));
        case OutputFormat::json: {
            auto json = sweep_json(report);
            add_report_context(json, context);
            return json.dump(2) + '\n';
        }
        case OutputFormat::markdown:
            return sweep_markdown(report, context);
        case OutputFormat::text:
            break;
    }
    return sweep_text(report, context);
}

std::string render_comparison_report(const SweepComparison& comparison, const std::string& label_a,
                                     const std::string& label_b, OutputFormat format,
                                     const ReportContext& context) {
    switch (format) {
        case OutputFormat::csv:
            return render_csv(comparison_table(comparison, CellStyle::exact));
        case OutputFormat::json: {
            auto json = comparison_json(comparison);
            add_report_context(json, context);
            return json.dump(2) + '\n';
        }
        case OutputFormat::markdown:
            return "**A:** " + escape_markdown(label_a) + "  \n**B:** " + escape_markdown(label_b) +
                   "\n\n" + report_preamble(context, true) +
                   render_markdown(comparison_table(comparison, CellStyle::readable)) +
                   comparison_notes(comparison, true);
        case OutputFormat::text:
            break;
    }
    return "A: " + label_a + "\nB: " + label_b + "\n\n" + report_preamble(context, false) +
           render_text(comparison_table(comparison, CellStyle::readable)) + '\n' +
           comparison_notes(comparison, false);
}

}  // namespace kexbench::report
