#include "output/markup_format.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/comparison_table.hpp"
#include "output/escaped_text.hpp"
#include "output/interval_words.hpp"
#include "output/report_notes.hpp"
#include "output/report_tables.hpp"
#include "output/sweep_tables.hpp"

namespace kexbench::report {
namespace {

struct ModelLine {
    std::string name;
    std::string value;
};

std::string r2_text(const std::optional<double>& r2) {
    if (!r2) return "undefined (all estimates are equal)";
    // Enough decimals to show where the fit stops being perfect: 0.999999600, not 1.000000.
    const double shortfall = 1 - *r2;
    int decimals = 6;
    if (shortfall > 0 && shortfall < 1e-4)
        decimals = std::min(12, static_cast<int>(std::ceil(-std::log10(shortfall))) + 2);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, *r2);
    return buffer;
}

// A cycle figure with its interval in the report's unit; with both, the time goes on a second
// line ("\n") so that text stays within 100 columns.
std::string cycles_with_interval(double value, const std::optional<Interval>& interval, Unit unit,
                                 double hz) {
    std::string cycles =
        format_cycles(value) + (unit == Unit::core_cycles ? " core cycles" : " cycles");
    if (interval)
        cycles += ", " + confidence_label() + " interval " + format_cycles(interval->low) + " .. " +
                  format_cycles(interval->high);
    if (!shows_time(unit)) return cycles;
    const auto time = [hz](double figure) { return format_seconds(cycles_to_seconds(figure, hz)); };
    std::string seconds = time(value);
    if (interval)
        seconds += ", " + confidence_label() + " interval " + time(interval->low) + " .. " +
                   time(interval->high);
    return unit == Unit::time ? seconds : cycles + '\n' + seconds;
}

std::vector<ModelLine> model_lines(const ModelSummary& model, Unit unit, double hz) {
    const CostModel& fit = model.fit;
    std::string residual = "undefined (an estimate is 0)";
    if (fit.max_residual_percent)
        residual = format_percent(*fit.max_residual_percent, true) +
                   " at N = " + std::to_string(fit.max_residual_parties);
    return {
        {"key generation per party (a)",
         cycles_with_interval(fit.key_generation_per_party, model.key_generation_ci, unit, hz)},
        {"one derivation (b)", cycles_with_interval(fit.derivation, model.derivation_ci, unit, hz)},
        {"R^2", r2_text(fit.r2)},
        {"largest relative residual", residual},
    };
}

std::string sweeps_text(std::size_t sweeps) {
    return std::to_string(sweeps) + (sweeps == 1 ? " sweep" : " sweeps");
}

constexpr const char* kModelFormula = "cycles(N) = a*N + b*N*(N-1)";

std::string model_text(const SweepReport& report, const Style& style,
                       const ReportContext& context) {
    const std::string fit =
        std::string("weighted least squares fit to the ") + report.statistic.name + " estimates";
    std::string out = style.markdown
                          ? "\n**Cost model** `" + std::string(kModelFormula) + "`, " +
                                escape_markdown(fit) + "\n\n"
                          : "\nCost model " + std::string(kModelFormula) + ", " + fit + '\n';
    // A count whose estimate is 0 says something is wrong with its file, not with the model.
    std::string unfitted;
    if (!report.unfitted_counts.empty())
        unfitted =
            "N = " + format_count_list(report.unfitted_counts) + " left out: " +
            (report.unfitted_counts.size() == 1 ? "its estimate is" : "their estimates are") +
            " 0 cycles, which no key setup costs (a broken counter, or an edited file)";
    if (!report.model) {
        const std::size_t fittable = report.counts.size() - report.unfitted_counts.size();
        return out + style.bullet() + (style.markdown ? "" : "  ") +
               style.text("not fitted: it needs at least " + std::to_string(kMinPartyCountsForFit) +
                          " party counts" +
                          (unfitted.empty() ? std::string() : " with an estimate above 0") +
                          ", and this side has " + std::to_string(fittable) +
                          (unfitted.empty() ? std::string() : "; " + unfitted)) +
               '\n';
    }
    if (!unfitted.empty())
        out += style.bullet() + (style.markdown ? "" : "  ") + style.text(unfitted) + '\n';
    if (!report.model->trustworthy)
        out += style.bullet() + (style.markdown ? "" : "  ") +
               style.text("NOT TRUSTWORTHY (" + join(report.model->distrust_reasons, "; ") +
                          "): the model does not describe these estimates; do not quote a and b") +
               '\n';
    const auto lines = model_lines(*report.model, context.unit, side_unit(context, 0).counter_hz);
    std::size_t width = 0;
    for (const ModelLine& line : lines) width = std::max(width, line.name.size());
    for (const ModelLine& line : lines) {
        std::string value = line.value;
        const std::string continuation = style.markdown ? "; " : "\n" + std::string(width + 4, ' ');
        for (std::size_t at = value.find('\n'); at != std::string::npos;
             at = value.find('\n', at + continuation.size()))
            value.replace(at, 1, continuation);
        if (style.markdown)
            out += "- " + escape_markdown(line.name) + ": " + escape_markdown(value) + '\n';
        else
            out += "  " + line.name + ':' + std::string(width - line.name.size() + 1, ' ') + value +
                   '\n';
    }
    return out;
}

std::string sweep_document(const SweepReport& report, bool details, const Style& style,
                           const ReportContext& context) {
    std::string heading =
        "kexbench results in " + report.folder + " (" + sweeps_text(report.sweeps) + ")";
    std::string out =
        style.markdown ? "**" + escape_markdown(heading) + "**\n\n" : heading + "\n\n";
    out += report_preamble(context, style.markdown);
    const Table table = sweep_table(report, CellStyle::readable, side_unit(context, 0));
    out += style.table(table);
    out += '\n';
    out += estimate_note(report.sweeps, style, report.statistic, context.unit == Unit::core_cycles);
    out += core_notes(context, style);
    std::vector<unsigned> unsteady;
    for (const CountSummary& count : report.counts)
        if (!count.steady) unsteady.push_back(count.parties);
    out += steadiness_verdict(unsteady, report.counts.size(),
                              report.sweeps >= 2 ? WhatRan::set : WhatRan::one_sweep,
                              pinned_to_one_cpu(context), style);
    out += model_text(report, style, context);
    if (details) {
        // A set's runs are pooled here, while its p1 above is per sweep: say which is which.
        // In core cycles they are over the runs kept (the quiet ones), like p1.
        const bool core = context.unit == Unit::core_cycles;
        const std::string runs = core ? "the runs kept" : "all runs";
        const std::string unit = core ? ", in core cycles" : "";
        const std::string heading = report.sweeps >= 2
                                        ? "Statistics over " + runs + " of the " +
                                              std::to_string(report.sweeps) + " sweeps" + unit +
                                              ", pooled (p1 above is per sweep, then averaged)"
                                        : "Statistics over " + runs + unit;
        out +=
            style.markdown ? "\n**" + escape_markdown(heading) + "**\n\n" : "\n" + heading + "\n\n";
        const Table classic = details_table(report, side_unit(context, 0));
        out += style.table(classic);
    }
    return out;
}

// "costs 2.10% more in B (95% interval +1.90% .. +2.30%)", "(interval unbounded)" or
// "(no interval: why)"; a change that rounds to 0.00% is no change.
std::string ratio_sentence(double ratio, const std::optional<Interval>& interval,
                           const std::string& no_interval) {
    const double change = (ratio - 1) * 100;
    const std::string size = format_percent(std::fabs(change));
    const bool none = size == format_percent(0);
    std::string sentence =
        none ? "costs the same in B" : "costs " + size + (change > 0 ? " more" : " less") + " in B";
    std::string detail = none && change != 0 ? "a change below 0.005%; " : "";
    if (const auto words = interval_words(interval, no_interval))
        detail += *words;
    else
        detail += confidence_label() + " interval " +
                  format_percent((interval->low - 1) * 100, true) + " .. " +
                  format_percent((interval->high - 1) * 100, true);
    return sentence + " (" + detail + ")";
}

std::string model_comparison(const SweepComparison& comparison, const Style& style) {
    std::string source;
    if (comparison.paired)
        source =
            "from the pairs: the model fitted to A's estimates and to A's times the paired "
            "ratios, intervals from the same bootstrap";
    else if (comparison.sweeps_a >= 2 && comparison.sweeps_b >= 2)
        source = "intervals: Welch t over each sweep's own fit (log scale)";
    else
        source =
            "intervals: from the fits' standard errors (a set's side: its sweeps' fits), "
            "widened x2 for a side of one sweep";
    std::string out = style.markdown
                          ? "\n**Cost model, B against A** `" + std::string(kModelFormula) + "`\n\n"
                          : "\nCost model, B against A: " + std::string(kModelFormula) + '\n';
    // Text: indented by two under the heading, within 100 columns.
    const auto item = [&](const std::string& text) {
        if (style.markdown) {
            out += "- " + escape_markdown(text) + '\n';
            return;
        }
        std::string lines = wrapped(text, kTextWidth - 2);
        for (std::size_t at = lines.find('\n'); at != std::string::npos;
             at = lines.find('\n', at + 3))
            lines.replace(at, 1, "\n  ");
        out += "  " + lines + '\n';
    };
    const auto line = [&](const std::string& name, const std::optional<double>& ratio,
                          const std::optional<Interval>& interval, const std::string& no_interval) {
        item(ratio ? name + " " + ratio_sentence(*ratio, interval, no_interval)
                   : name + ": not compared (a side has no fit, or a coefficient is not positive)");
    };
    if (!comparison.models_trustworthy)
        item(
            "NOT TRUSTWORTHY: a side's model does not describe its estimates (see its own "
            "report); do not quote these ratios");
    line("one derivation (b)", comparison.derivation_ratio, comparison.derivation_ratio_ci,
         comparison.derivation_no_interval);
    line("key generation per party (a)", comparison.key_generation_ratio,
         comparison.key_generation_ratio_ci, comparison.key_generation_no_interval);
    item(source);
    return out;
}

std::string comparison_document(const SweepComparison& comparison, const std::string& label_a,
                                const std::string& label_b, const Style& style,
                                const ReportContext& context) {
    const std::string a = label_a + " (" + sweeps_text(comparison.sweeps_a) + ")";
    const std::string b = label_b + " (" + sweeps_text(comparison.sweeps_b) + ")";
    const Table table = comparison_table(comparison, CellStyle::readable, side_unit(context, 0),
                                         side_unit(context, 1));
    if (style.markdown)
        return "**A:** " + escape_markdown(a) + "  \n**B:** " + escape_markdown(b) + "\n\n" +
               report_preamble(context, true) + style.table(table) +
               comparison_notes(comparison, style, context) + model_comparison(comparison, style);
    return "A: " + a + "\nB: " + b + "\n\n" + report_preamble(context, false) + style.table(table) +
           '\n' + comparison_notes(comparison, style, context) +
           model_comparison(comparison, style);
}

}  // namespace

std::string markup_sweep(const ReportResult& result, bool details, const Style& style) {
    return escaped_lines(
        sweep_document(result.sides.front().report, details, style, result.context));
}

std::string markup_comparison(const ReportResult& result, const Style& style) {
    return escaped_lines(comparison_document(*result.comparison, result.sides[0].folder,
                                             result.sides[1].folder, style, result.context));
}

}  // namespace kexbench::report
