#include "report_output.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "contention.hpp"
#include "core_columns.hpp"
#include "count_statistics.hpp"
#include "estimator.hpp"
#include "interval_words.hpp"
#include "json_report.hpp"
#include "json_times.hpp"
#include "level_uncertainty.hpp"
#include "number_format.hpp"
#include "printable.hpp"
#include "reference_level.hpp"
#include "report_tables.hpp"
#include "unit_columns.hpp"

namespace kexbench::report {
namespace {

struct ModelLine {
    std::string name;
    std::string value;
};

constexpr std::size_t kTextWidth = 100;

// Words of `line` in lines of at most `width` columns, continuation lines indented by two.
std::string wrapped(const std::string& line, std::size_t width = kTextWidth) {
    std::string out, current;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        if (!current.empty() && current.size() + 1 + word.size() > width) {
            out += current + '\n';
            current = "  ";
        } else if (!current.empty() && current != "  ") {
            current += ' ';
        }
        current += word;
        start = end + 1;
    }
    return out + current;
}

// Text and markdown differ only in how a heading, a list item and a paragraph look.
struct Style {
    bool markdown = false;
    // A whole paragraph: wrapped for text, escaped for markdown (which wraps by itself).
    std::string text(const std::string& s) const {
        return markdown ? escape_markdown(s) : wrapped(s);
    }
    std::string bullet() const { return markdown ? "- " : ""; }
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

// The side's counter frequency, 0 when unknown (then the unit is cycles).
double side_hz(const ReportContext& context, std::size_t side) {
    return side < context.sides.size() ? context.sides[side].counter_hz.value_or(0) : 0;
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

std::string join(const std::vector<std::string>& parts, const std::string& separator) {
    std::string joined;
    for (const std::string& part : parts) joined += (joined.empty() ? "" : separator) + part;
    return joined;
}

std::string counts_list(const std::vector<unsigned>& counts) {
    std::vector<std::string> names;
    for (const unsigned n : counts) names.push_back(std::to_string(n));
    return join(names, ", ");
}

using Figure = std::optional<double>;

// The readable and exact sweep tables in the report's unit: every cycle figure converts with
// --unit time; with both, the headline figures get a time column next to them.
const std::vector<CoreCount>& core_counts(const ReportContext& context, std::size_t side) {
    static const std::vector<CoreCount> none;
    return side < context.sides.size() ? context.sides[side].core_counts : none;
}

Table sweep_table_in_unit(const SweepReport& report, CellStyle style,
                          const ReportContext& context) {
    Table table = sweep_table(report, style);
    add_core_columns(table, core_counts(context, 0), style);
    if (!shows_time(context.unit)) return table;
    const double hz = side_hz(context, 0);
    std::vector<CycleColumn> columns;
    const auto add = [&](std::string header, bool paired, auto figure) {
        CycleColumn column{std::move(header), {}, hz, paired, {}};
        for (const CountSummary& count : report.counts) column.cycles.push_back(figure(count));
        columns.push_back(std::move(column));
    };
    if (style == CellStyle::readable) {
        add(report.statistic.name, true,
            [](const CountSummary& c) -> Figure { return c.estimate; });
        CycleColumn interval{confidence_label() + " interval", {}, hz, true, {}};
        for (const CountSummary& count : report.counts)
            interval.intervals.push_back(count.estimate_ci);
        columns.push_back(std::move(interval));
        apply_unit(table, columns, context.unit, style);
        return table;
    }
    add("estimate", true, [](const CountSummary& c) -> Figure { return c.estimate; });
    add("estimate_ci_low", true, [](const CountSummary& c) -> Figure {
        return c.estimate_ci ? Figure(c.estimate_ci->low) : std::nullopt;
    });
    add("estimate_ci_high", true, [](const CountSummary& c) -> Figure {
        return c.estimate_ci ? Figure(c.estimate_ci->high) : std::nullopt;
    });
    for (const StatisticRow& row : count_statistics())
        if (row.kind == StatisticKind::cycles)
            add(row.key, row.time_beside_in_exact,
                [&row](const CountSummary& c) { return statistic_figure(row, c); });
    apply_unit(table, columns, context.unit, style);
    return table;
}

// The classic statistics convert with --unit time; with both they stay cycles only, as the
// headline table above already shows times and this one would pass 100 columns.
Table details_table_in_unit(const SweepReport& report, const ReportContext& context) {
    Table table = details_table(report);
    if (!shows_time(context.unit)) return table;
    const double hz = side_hz(context, 0);
    std::vector<CycleColumn> columns;
    const auto add = [&](std::string header, bool paired, auto figure) {
        CycleColumn column{std::move(header), {}, hz, paired, {}};
        for (const CountSummary& count : report.counts) column.cycles.push_back(figure(count));
        columns.push_back(std::move(column));
    };
    for (const StatisticRow& row : count_statistics())
        if (row.kind == StatisticKind::cycles)
            add(row.label, false,
                [&row](const CountSummary& c) { return statistic_figure(row, c); });
    apply_unit(table, columns, context.unit, CellStyle::readable);
    return table;
}

// Each side's figures convert with that side's frequency; changes are ratios and stay as they
// are.
Table comparison_table_in_unit(const SweepComparison& comparison, CellStyle style,
                               const ReportContext& context) {
    Table table = comparison_table(comparison, style);
    add_core_comparison_columns(table, core_counts(context, 0), core_counts(context, 1), style);
    if (!shows_time(context.unit)) return table;
    const bool exact = style == CellStyle::exact;
    const double hz_a = side_hz(context, 0), hz_b = side_hz(context, 1);
    const std::string estimate = comparison.statistic.name;
    CycleColumn estimate_a{exact ? "estimate_a" : estimate + " A", {}, hz_a, true, {}};
    CycleColumn estimate_b{exact ? "estimate_b" : estimate + " B", {}, hz_b, true, {}};
    CycleColumn median_a{"median_a", {}, hz_a, false, {}};
    CycleColumn median_b{"median_b", {}, hz_b, false, {}};
    // Rows as comparison_table() lays them out: common counts, one-sided ones (exact only),
    // the geometric mean.
    for (const CountComparison& row : comparison.counts) {
        estimate_a.cycles.push_back(row.estimate_a);
        estimate_b.cycles.push_back(row.estimate_b);
        median_a.cycles.push_back(row.median_a);
        median_b.cycles.push_back(row.median_b);
    }
    if (exact) {
        for (const OneSidedCount& count : comparison.only_in_a) {
            estimate_a.cycles.push_back(count.estimate);
            estimate_b.cycles.push_back(std::nullopt);
        }
        for (const OneSidedCount& count : comparison.only_in_b) {
            estimate_a.cycles.push_back(std::nullopt);
            estimate_b.cycles.push_back(count.estimate);
        }
    }
    estimate_a.cycles.push_back(comparison.geomean_estimate_a);
    estimate_b.cycles.push_back(comparison.geomean_estimate_b);
    std::vector<CycleColumn> columns{estimate_a, estimate_b};
    if (exact) {
        columns.push_back(median_a);
        columns.push_back(median_b);
    }
    apply_unit(table, columns, context.unit, style);
    return table;
}

constexpr const char* kModelFormula = "cycles(N) = a*N + b*N*(N-1)";
// What to do about unsteady counts depends on what was run: a lone sweep, a set, or a comparison
// that scripts/compare.sh may already have made.
enum class WhatRan {
    one_sweep,
    set,
    comparison_with_a_single_sweep,
    comparison_of_sets,
    lockstep_pair,
};

std::string steadiness_advice(WhatRan what) {
    switch (what) {
        case WhatRan::set:
            return "the set's intervals include it; to narrow them, pin the sweeps to a quiet "
                   "CPU (taskset -c), stop other load, or run more sweeps";
        case WhatRan::comparison_with_a_single_sweep:
            return "pin the benchmark to one CPU (taskset -c), stop other load, or compare sets "
                   "of sweeps with scripts/compare.sh, which repeats and interleaves them";
        case WhatRan::comparison_of_sets:
            return "the intervals include it; to narrow them, pin the two sides to quiet CPUs "
                   "(scripts/compare.sh --cpus), stop other load, or run more rounds "
                   "(scripts/compare.sh --rounds)";
        case WhatRan::lockstep_pair:
            // Other advice would only send the user where they already are.
            return "the pairs of runs that took turns saw the same speed, which the paired "
                   "changes cancel";
        case WhatRan::one_sweep:
            break;
    }
    return "pin the benchmark to one CPU (taskset -c), stop other load, run more sweeps, or "
           "compare with scripts/compare.sh, which repeats and interleaves them";
}

// One verdict for the whole report, below its table.
std::string steadiness_verdict(const std::vector<unsigned>& unsteady, std::size_t total,
                               WhatRan what, const Style& style) {
    if (unsteady.empty())
        return style.bullet() + "steadiness: no level shift inside any count's runs\n";
    return style.bullet() +
           style.text("steadiness: " + std::to_string(unsteady.size()) + " of " +
                      std::to_string(total) + " counts unsteady (N = " + counts_list(unsteady) +
                      "): the host's speed changed while they ran: " + steadiness_advice(what)) +
           '\n';
}

// "level 110.2k core cycles" of a side, or its sweeps' range.
std::string reference_levels_text(const std::vector<double>& levels,
                                  const std::vector<std::optional<Interval>>& cis) {
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    if (levels.size() == 1 && !cis.empty() && cis.front())
        return format_cycles(*low) + " core cycles (95% interval " +
               format_cycles(cis.front()->low) + " .. " + format_cycles(cis.front()->high) + ")";
    if (levels.size() == 1) return format_cycles(*low) + " core cycles";
    return format_cycles(*low) + " .. " + format_cycles(*high) + " core cycles over " +
           std::to_string(levels.size()) + " sweeps";
}

// With core cycles through the reference: what the figures are and each side's level.
std::string reference_notes(const ReportContext& context, const Style& style) {
    std::string levels;
    const char* names[] = {"A ", "B "};
    for (std::size_t i = 0; i < context.sides.size(); ++i) {
        if (i > 0) levels += ", ";
        if (context.sides.size() > 1) levels += names[i % 2];
        levels += reference_levels_text(context.sides[i].reference_levels,
                                        context.sides[i].reference_level_cis);
    }
    std::string out =
        style.bullet() +
        style.text(
            "core cycles through the reference: with every run kexbench times one key "
            "exchange on fixed inputs (right after the run; before it in older folders); a run "
            "and its reference share the core's state of the moment (a busy sibling thread, "
            "the clock, warm caches), so each run counts as its ticks over its reference's, "
            "times the sweep's reference level, the 1st percentile of the sweep's references "
            "in core cycles (each with the fastest core-clock chain within 1 s of it): " +
            levels + "; runs that were preempted are left out") +
        '\n';
    return out;
}

// With core cycles: what they are, which runs were kept, and what to do about counts with too
// few quiet runs.
std::string core_notes(const ReportContext& context, const Style& style) {
    if (context.unit != Unit::core_cycles) return "";
    bool canary = !context.sides.empty();
    for (const SideContext& side : context.sides) canary = canary && side.canary;
    char excess[16];
    std::snprintf(excess, sizeof excess, "%.0f%%", kContendedExcess * 100);
    if (context.through_reference)
        return style.bullet() +
               style.text(
                   "core GHz: the count's median core clock; quiet: the runs whose "
                   "vector canary ran within " +
                   std::string(excess) +
                   " of its sweep's quiet level (shown, not used: the reference already "
                   "takes contention out)") +
               '\n' + reference_notes(context, style);
    std::string out =
        style.bullet() +
        style.text(
            "core cycles: each run's counter ticks x the core clock read just before it / "
            "tsc_hz, so that figures hold across the host's clock changes; core GHz: the "
            "count's median clock") +
        '\n';
    if (canary)
        out += style.bullet() +
               style.text("quiet: the runs whose vector canary, read before them, ran within " +
                          std::string(excess) +
                          " of its sweep's quiet level; the others ran while another thread "
                          "shared the core's vector units, and the estimates leave them out") +
               '\n';
    else
        out += style.bullet() +
               style.text(
                   "quiet: no contention canary in every sweep (see canary: in "
                   "context.txt), so every run counts as quiet") +
               '\n';
    std::vector<unsigned> few;
    for (const SideContext& side : context.sides)
        for (const CoreCount& count : side.core_counts)
            if (count.few_quiet_runs &&
                std::find(few.begin(), few.end(), count.parties) == few.end())
                few.push_back(count.parties);
    std::sort(few.begin(), few.end());
    if (!few.empty())
        out += style.bullet() +
               style.text("few quiet runs: N = " + counts_list(few) + " had fewer than " +
                          std::to_string(kMinQuietRuns) +
                          " quiet runs in a sweep, so their estimates use every run and may read "
                          "high: run the sweep again on another CPU (taskset -c) or when the "
                          "host is quieter, or run more sweeps (scripts/compare.sh)") +
               '\n';
    return out;
}

std::string estimate_note(std::size_t sweeps, const Style& style, const CountStatistic& statistic,
                          bool core = false) {
    std::string note =
        statistic.percent == kReferenceMedian.percent
            ? std::string(statistic.name) +
                  ": the median of a sweep's runs through the reference (below), an estimate of "
                  "the cost at the sweep's quietest"
            : std::string(statistic.name) +
                  (core ? ": the 1st percentile of a sweep's quiet runs in core cycles"
                        : ": the 1st percentile of a sweep's runs") +
                  ", an estimate of the undisturbed cost (the host only ever adds to it)";
    if (sweeps >= 2)
        note += "; geometric mean over the " + std::to_string(sweeps) + " sweeps, " +
                confidence_label() + " t interval over them";
    else
        note += "; " + confidence_label() +
                " interval from the counts' scatter around the model, widened for one sweep";
    return style.bullet() + style.text(note) + '\n';
}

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
    const auto lines = model_lines(*report.model, context.unit, side_hz(context, 0));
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
    const Table table = sweep_table_in_unit(report, CellStyle::readable, context);
    out += style.markdown ? render_markdown(table) : render_text(table);
    out += '\n';
    out += estimate_note(report.sweeps, style, report.statistic, context.unit == Unit::core_cycles);
    out += core_notes(context, style);
    std::vector<unsigned> unsteady;
    for (const CountSummary& count : report.counts)
        if (!count.steady) unsteady.push_back(count.parties);
    out += steadiness_verdict(unsteady, report.counts.size(),
                              report.sweeps >= 2 ? WhatRan::set : WhatRan::one_sweep, style);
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
        const Table classic = details_table_in_unit(report, context);
        out += style.markdown ? render_markdown(classic) : render_text(classic);
    }
    return out;
}

std::string one_sided_list(const std::vector<OneSidedCount>& counts) {
    std::vector<unsigned> parties;
    for (const OneSidedCount& count : counts) parties.push_back(count.parties);
    return counts_list(parties);
}

std::string comparison_notes(const SweepComparison& comparison, const Style& style,
                             const ReportContext& context) {
    std::string notes = style.markdown ? "\n" : "";
    const std::string estimate = comparison.statistic.name;
    auto note = [&](const std::string& text) { notes += style.bullet() + style.text(text) + '\n'; };
    const bool single_a = comparison.sweeps_a < 2, single_b = comparison.sweeps_b < 2;
    if (comparison.judged == Judged::quiet_state)
        note(std::string("judged at the quiet state: each side's runs through its own reference "
                         "exchange, at its own reference level") +
             (comparison.paired ? ", run by run against the runs of A next to them" : "") +
             ", so that different code compares as at a quiet core whatever the schedule; every "
             "interval includes the levels' uncertainty" +
             (!comparison.paired && (single_a || single_b)
                  ? " and, for a side of one sweep, how far a sweep strays"
                  : ""));
    else if (comparison.judged == Judged::pairs)
        note(std::string("judged by raw pairs of runs: the two sides' reference levels differ by "
                         "less than ") +
             std::to_string(static_cast<int>(kPairsLevelDifference * 100)) +
             "%, so the code is the same or nearly so, which the host slows alike");
    if (comparison.paired) {
        note(
            "change: from runs that took turns on one CPU: the median ratio of each run of B "
            "to the runs of A next to it, minus 1, averaged over " +
            std::to_string(comparison.paired_rounds) +
            (comparison.paired_rounds == 1 ? " round" : " rounds") + ", with its " +
            confidence_label() + " interval; \"~\" when the interval contains 0; the " + estimate +
            " columns are each side's own estimate");
        note(
            "intervals (lockstep pairs): a bootstrap over blocks of consecutive pairs, which "
            "share the host's state; geomean over the counts from the same resampling");
    } else if (!single_a && !single_b) {
        note("change: " + estimate + " B / " + estimate + " A - 1 with its " + confidence_label() +
             " interval; \"~\" when the interval contains 0");
        note("intervals: Welch t over the sweeps' log estimates (" +
             std::to_string(comparison.sweeps_a) + " vs " + std::to_string(comparison.sweeps_b) +
             " sweeps); geomean from each sweep's geometric mean");
    } else {
        note("change: " + estimate + " B / " + estimate + " A - 1 with its " + confidence_label() +
             " interval; \"~\" when the interval contains 0");
        note(
            std::string("single counts are not judged: a side with one sweep cannot show how far "
                        "a count strays from sweep to sweep"));
        note(
            "geomean interval: the scatter of the per-count ratios, widened for the host "
            "phases that neighbouring counts share");
        if (comparison.sweeps_needed && comparison.count_noise_percent) {
            char noise[32];
            std::snprintf(noise, sizeof noise, "%.1f", *comparison.count_noise_percent);
            note("with the count-to-count noise seen here (" + std::string(noise) + "%), about " +
                 std::to_string(*comparison.sweeps_needed) +
                 " sweeps per side would judge single counts to +-5%: scripts/compare.sh "
                 "--rounds " +
                 std::to_string(*comparison.sweeps_needed));
        }
    }
    // Left out of the geomean: counts missing from a sweep, and counts whose estimate is 0 (no
    // ratio can be taken of it), which are there.
    std::vector<unsigned> compared, left_out, zero;
    for (const CountComparison& row : comparison.counts) {
        compared.push_back(row.parties);
        if (!(row.estimate_a > 0) || !(row.estimate_b > 0)) zero.push_back(row.parties);
    }
    for (const auto* side : {&comparison.only_in_a, &comparison.only_in_b})
        for (const OneSidedCount& count : *side) compared.push_back(count.parties);
    std::sort(compared.begin(), compared.end());
    for (const unsigned parties : compared)
        if (!std::binary_search(comparison.geomean_counts.begin(), comparison.geomean_counts.end(),
                                parties) &&
            std::find(zero.begin(), zero.end(), parties) == zero.end())
            left_out.push_back(parties);
    std::string why_left_out;
    if (!left_out.empty())
        why_left_out = "N = " + format_count_list(left_out) + " missing from a sweep";
    if (!zero.empty())
        why_left_out += (why_left_out.empty() ? "" : "; ") + std::string("N = ") +
                        format_count_list(zero) +
                        " with an estimate of 0 cycles, which no key setup costs: a broken "
                        "counter, or an edited file";
    if (comparison.geomean_counts.empty() && !comparison.counts.empty())
        note("geomean: none, as no party count is in every sweep of both sides");
    else if (!comparison.geomean_counts.empty() && !why_left_out.empty())
        note("geomean: over N = " + format_count_list(comparison.geomean_counts) +
             " only, the counts every sweep of both sides has (" + why_left_out + ")");
    if (comparison.geomean_ratio) {
        if (const auto words =
                interval_words(comparison.geomean_ci, comparison.geomean_no_interval))
            note("geomean: " + *words);
    }
    if (comparison.schedule && !comparison.paired)
        note("schedule (runner.txt): " + *comparison.schedule);
    std::vector<unsigned> unsteady;
    for (const CountComparison& row : comparison.counts)
        if (!row.steady) unsteady.push_back(row.parties);
    notes += steadiness_verdict(unsteady, comparison.counts.size(),
                                comparison.paired      ? WhatRan::lockstep_pair
                                : single_a || single_b ? WhatRan::comparison_with_a_single_sweep
                                                       : WhatRan::comparison_of_sets,
                                style);
    if (!comparison.only_in_a.empty())
        note("party counts only in A: " + one_sided_list(comparison.only_in_a));
    if (!comparison.only_in_b.empty())
        note("party counts only in B: " + one_sided_list(comparison.only_in_b));
    if (comparison.counts.empty()) note("no party count is in both sides");
    return notes + core_notes(context, style);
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
    const Table table = comparison_table_in_unit(comparison, CellStyle::readable, context);
    if (style.markdown)
        return "**A:** " + escape_markdown(a) + "  \n**B:** " + escape_markdown(b) + "\n\n" +
               report_preamble(context, true) + render_markdown(table) +
               comparison_notes(comparison, style, context) + model_comparison(comparison, style);
    return "A: " + a + "\nB: " + b + "\n\n" + report_preamble(context, false) + render_text(table) +
           '\n' + comparison_notes(comparison, style, context) +
           model_comparison(comparison, style);
}

// The JSON document with the unit's time figures and the sweeps' contexts added.
template <typename AddTimes>
std::string json_document(nlohmann::ordered_json json, AddTimes add_times,
                          const ReportContext& context) {
    add_times(json, context);
    if (context.sides.size() == 1)
        add_core_json(json, core_counts(context, 0));
    else
        add_core_comparison_json(json, core_counts(context, 0), core_counts(context, 1));
    add_report_context(json, context);
    // Invalid UTF-8 in a value read from a file becomes U+FFFD instead of stopping the dump.
    return printable_json(
               json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
           '\n';
}

}  // namespace

std::string render_sweep_report(const SweepReport& report, OutputFormat format, bool details,
                                const ReportContext& context) {
    switch (format) {
        case OutputFormat::csv:
            return render_csv(sweep_table_in_unit(report, CellStyle::exact, context));
        case OutputFormat::json:
            return json_document(sweep_json(report), add_sweep_times, context);
        case OutputFormat::markdown:
        case OutputFormat::text:
            break;
    }
    return printable_lines(
        sweep_document(report, details, Style{format == OutputFormat::markdown}, context));
}

std::string render_comparison_report(const SweepComparison& comparison, const std::string& label_a,
                                     const std::string& label_b, OutputFormat format,
                                     const ReportContext& context) {
    switch (format) {
        case OutputFormat::csv:
            return render_csv(comparison_table_in_unit(comparison, CellStyle::exact, context));
        case OutputFormat::json:
            return json_document(comparison_json(comparison), add_comparison_times, context);
        case OutputFormat::markdown:
        case OutputFormat::text:
            break;
    }
    return printable_lines(comparison_document(comparison, label_a, label_b,
                                               Style{format == OutputFormat::markdown}, context));
}

}  // namespace kexbench::report
