#include "report_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "json_report.hpp"
#include "number_format.hpp"
#include "report_tables.hpp"
#include "unit_columns.hpp"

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

double side_hz(const ReportContext& context, std::size_t side) {
    return side < context.sides.size() ? context.sides[side].counter_hz.value_or(0) : 0;
}

// The sweep table in the report's unit: every cycle figure converts, the median gets a time
// column next to it when both are shown.
Table sweep_table_in_unit(const SweepReport& report, CellStyle style,
                          const ReportContext& context) {
    Table table = sweep_table(report, style);
    if (!shows_time(context.unit)) return table;
    const bool exact = style == CellStyle::exact;
    const double hz = side_hz(context, 0);
    std::vector<CycleColumn> columns;
    const auto add = [&](const char* exact_name, const char* readable_name, bool paired,
                         auto figure) {
        CycleColumn column{exact ? exact_name : readable_name, {}, hz, paired};
        for (const CountSummary& count : report.counts) column.cycles.push_back(figure(count));
        columns.push_back(std::move(column));
    };
    using Figure = std::optional<double>;
    add("min", "min", false, [](const CountSummary& c) -> Figure { return c.stats.min; });
    add("median", "median", true, [](const CountSummary& c) -> Figure { return c.stats.median; });
    add("mean", "mean", false, [](const CountSummary& c) -> Figure { return c.stats.mean; });
    add("stddev", "stddev", false, [](const CountSummary& c) { return c.stats.stddev; });
    add("p5", "p5", false, [](const CountSummary& c) -> Figure { return c.stats.p5; });
    add("p95", "p95", false, [](const CountSummary& c) -> Figure { return c.stats.p95; });
    add("max", "max", false, [](const CountSummary& c) -> Figure { return c.stats.max; });
    add("median_per_derivation", "median/deriv", false,
        [](const CountSummary& c) { return c.median_per_derivation; });
    apply_unit(table, columns, context.unit, style);
    return table;
}

Table comparison_table_in_unit(const SweepComparison& comparison, CellStyle style,
                               const ReportContext& context) {
    Table table = comparison_table(comparison, style);
    if (!shows_time(context.unit)) return table;
    const bool exact = style == CellStyle::exact;
    CycleColumn a{exact ? "median_a" : "median A", {}, side_hz(context, 0), true};
    CycleColumn b{exact ? "median_b" : "median B", {}, side_hz(context, 1), true};
    // Rows as comparison_table() lays them out.
    for (const CountComparison& row : comparison.counts) {
        a.cycles.push_back(row.median_a);
        b.cycles.push_back(row.median_b);
    }
    if (exact) {
        for (const OneSidedCount& count : comparison.only_in_a) {
            a.cycles.push_back(count.median);
            b.cycles.push_back(std::nullopt);
        }
        for (const OneSidedCount& count : comparison.only_in_b) {
            a.cycles.push_back(std::nullopt);
            b.cycles.push_back(count.median);
        }
    }
    a.cycles.push_back(comparison.geomean_median_a);
    b.cycles.push_back(comparison.geomean_median_b);
    apply_unit(table, {a, b}, context.unit, style);
    return table;
}

constexpr const char* kModelFormula = "cycles(N) = a*N + b*N*(N-1)";

std::string sweep_text(const SweepReport& report, const ReportContext& context) {
    std::string out = "kexbench results in " + report.folder + "\n\n";
    out += report_preamble(context, false);
    out += render_text(sweep_table_in_unit(report, CellStyle::readable, context));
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
    out += render_markdown(sweep_table_in_unit(report, CellStyle::readable, context));
    out += "\n**Cost model**, least squares fit to the medians: ";
    if (!report.model) return out + not_fitted_text(report) + ".\n";
    // Appended piece by piece: GCC 12 misreads "`" + std::string(...) here (-Wrestrict).
    out += '`';
    out += kModelFormula;
    out += "`\n\n";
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
            return render_csv(sweep_table_in_unit(report, CellStyle::exact, context));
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
            return render_csv(comparison_table_in_unit(comparison, CellStyle::exact, context));
        case OutputFormat::json: {
            auto json = comparison_json(comparison);
            add_report_context(json, context);
            return json.dump(2) + '\n';
        }
        case OutputFormat::markdown:
            return "**A:** " + escape_markdown(label_a) + "  \n**B:** " + escape_markdown(label_b) +
                   "\n\n" + report_preamble(context, true) +
                   render_markdown(
                       comparison_table_in_unit(comparison, CellStyle::readable, context)) +
                   comparison_notes(comparison, true);
        case OutputFormat::text:
            break;
    }
    return "A: " + label_a + "\nB: " + label_b + "\n\n" + report_preamble(context, false) +
           render_text(comparison_table_in_unit(comparison, CellStyle::readable, context)) + '\n' +
           comparison_notes(comparison, false);
}

}  // namespace kexbench::report
