#include "app/report_app.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/core_cycle_side.hpp"
#include "analysis/level_uncertainty.hpp"
#include "analysis/paired_comparison.hpp"
#include "analysis/side_readings.hpp"
#include "analysis/side_review.hpp"
#include "analysis/slowdown_gate.hpp"
#include "analysis/sweep_report.hpp"
#include "app/instruction_report.hpp"
#include "input/lockstep_pairing.hpp"
#include "input/result_dir.hpp"
#include "input/run_context.hpp"
#include "input/runner_record.hpp"
#include "input/sweep_set.hpp"
#include "output/chart_data.hpp"
#include "output/escaped_text.hpp"
#include "output/text_file_writer.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kProgram = "kexbench-report: ";

// The files a sweep folder holds besides its results, as kexbench and scripts/compare.sh name
// them; compare.sh keeps runner.txt beside the sets it writes.
constexpr std::array<std::string_view, 4> kSweepFolderFiles{kContextFileName, "summary.txt",
                                                            "stderr.txt", kRunnerFileName};

// "<N>.txt" or its core-clock readings, "<N>.readings.txt".
bool result_or_readings_name(const std::string& name) {
    constexpr std::string_view readings = ".readings.txt";
    if (name.size() > readings.size() && name.ends_with(readings))
        return party_count_from_file_name(name.substr(0, name.size() - readings.size()) + ".txt")
            .has_value();
    return party_count_from_file_name(name).has_value();
}

// Why the chart path is one of the files the report reads or a sweep folder holds, if it is:
// such a file reached by any path or link, or such a name in a folder being read (a result file
// may appear before a later run, and a second report must not find a chart there).
std::optional<std::string> chart_path_is_an_input(const Options& options,
                                                  std::span<const SweepSet> sides) {
    if (!options.svg_path) return std::nullopt;
    const std::filesystem::path chart = *options.svg_path;
    const std::filesystem::path chart_folder =
        chart.parent_path().empty() ? std::filesystem::path(".") : chart.parent_path();
    const std::string name = chart.filename().string();
    const bool reserved_name = result_or_readings_name(name) ||
                               std::find(kSweepFolderFiles.begin(), kSweepFolderFiles.end(),
                                         name) != kSweepFolderFiles.end();
    std::vector<std::filesystem::path> folders;
    for (const SweepSet& side : sides) {
        folders.push_back(side.folder);
        if (side.sweeps.front().folder != side.folder)  // a set: compare.sh's files beside it
            folders.push_back(side.folder.parent_path().empty() ? std::filesystem::path(".")
                                                                : side.folder.parent_path());
        for (const Sweep& sweep : side.sweeps) folders.push_back(sweep.folder);
    }
    std::error_code error;
    for (const std::filesystem::path& folder : folders) {
        if (reserved_name && std::filesystem::equivalent(chart_folder, folder, error))
            return "--svg " + chart.string() + " would take the name of a results file in " +
                   folder.string() + " (result folders hold <N>.txt, <N>.readings.txt, " +
                   kContextFileName + ", summary.txt, stderr.txt and " + kRunnerFileName + ")";
        for (const std::string_view file : kSweepFolderFiles) {
            const std::filesystem::path input = folder / file;
            if (std::filesystem::equivalent(chart, input, error))
                return "--svg " + chart.string() + " is " + input.string() +
                       ", a file of a folder being read";
        }
    }
    for (const SweepSet& side : sides)
        for (const Sweep& sweep : side.sweeps)
            for (const PartyResult& result : sweep.results) {
                const std::filesystem::path input =
                    sweep.folder / (std::to_string(result.parties) + ".txt");
                if (std::filesystem::equivalent(chart, input, error))
                    return "--svg " + chart.string() + " is " + input.string() +
                           ", a file being read";
            }
    return std::nullopt;
}

// A command line that asks for what the folders cannot give; run_report exits with kExitUsage.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One side as loaded and reviewed: its folders' findings and contexts, its readings and, when
// the readings allow, the side in core cycles.
struct ReviewedSide {
    const SweepSet* set = nullptr;
    SideReview review;
    SideReadings readings;
    std::optional<CoreSide> core;
};

ReviewedSide review(const SweepSet& set) {
    ReviewedSide side{&set, review_side(set.sweeps), {}, std::nullopt};
    side.readings = review_readings(set, side.review.contexts);
    if (!side.readings.unavailable)
        side.core = core_cycle_side(set, side.readings.sweeps, side.review.contexts);
    if (side.core && side.core->by_reference)
        side.readings.findings.insert(side.readings.findings.end(), side.core->findings.begin(),
                                      side.core->findings.end());
    return side;
}

// A side's sweeps as they are named in headers and the JSON context.
SideContext side_context(const ReviewedSide& side) {
    const std::span<const Sweep> sweeps(side.set->sweeps);
    SideContext context{{}, side.review.counter_hz, side.readings.complete, {}, false, {}, {}, {}};
    for (std::size_t i = 0; i < sweeps.size(); ++i)
        context.sweeps.push_back({sweeps[i].folder.string(), side.review.contexts[i]});
    return context;
}

// The unit to show; an InputError names a folder whose frequency is unknown, a UsageError says
// why core cycles cannot be shown. The context learns why core cycles are not available.
Unit choose_unit(const Options& options, ReportContext& context,
                 std::span<const ReviewedSide> sides, std::span<const std::string> folders) {
    bool known = true;
    std::optional<CoreCyclesUnavailable> no_core;
    for (const ReviewedSide& side : sides) {
        known = known && side.review.counter_hz;
        if (!no_core && side.readings.unavailable) no_core = side.readings.unavailable;
    }
    const auto unit = resolve_unit(options.unit, known, !no_core);
    if (!unit && options.unit == Unit::core_cycles)
        throw UsageError("--unit core-cycles: core cycles are not available: " +
                         no_core->message() + "; use --unit cycles for counter ticks");
    if (!unit) {
        for (std::size_t i = 0; i < sides.size(); ++i)
            if (!sides[i].review.counter_hz)
                throw InputError(folders[i] +
                                 ": cannot show times: the counter frequency is unknown "
                                 "(no context.txt, tsc_hz 0, or a tsc_hz out of range); use "
                                 "--unit cycles");
    }
    if (no_core) context.core_cycles_unavailable = no_core->why;
    return unit.value_or(Unit::cycles);
}

struct Prepared {
    ReportContext context;
    std::string report;
    std::optional<ChartData> chart;
    std::optional<SweepComparison> comparison;  // when two sides were compared
};

std::optional<double> chart_hz(Unit unit, const SideContext& side) {
    return axis_unit(unit) == Unit::time ? side.counter_hz : std::nullopt;
}

// Core cycles through the reference only when every side has it, so that two sides' estimates
// are the same statistic.
bool every_side_has_reference(std::span<const ReviewedSide> sides) {
    for (const ReviewedSide& side : sides)
        if (!side.core || !side.core->by_reference) return false;
    return !sides.empty();
}

// The log standard error of a one-sweep side's reference level; 0 for a set, whose sweeps'
// spread holds their levels', or without the reference.
double single_sweep_level_se(const ReviewedSide& side) {
    if (!side.core || !side.core->by_reference || side.core->reference_level_log_se.size() != 1)
        return 0;
    return side.core->reference_level_log_se.front();
}

// The mean over a side's sweeps of their levels' log standard errors.
double mean_level_se(const ReviewedSide& side) {
    if (!side.core || side.core->reference_level_log_se.empty()) return 0;
    double sum = 0;
    for (const double se : side.core->reference_level_log_se) sum += se;
    return sum / static_cast<double>(side.core->reference_level_log_se.size());
}

// The geometric mean over the rounds of B's level over A's.
std::optional<double> level_ratio(const ReviewedSide& a, const ReviewedSide& b) {
    if (!a.core || !b.core) return std::nullopt;
    const std::vector<double>&la = a.core->reference_levels, &lb = b.core->reference_levels;
    if (la.empty() || la.size() != lb.size()) return std::nullopt;
    double log_sum = 0;
    for (std::size_t i = 0; i < la.size(); ++i) log_sum += std::log(lb[i] / la[i]);
    return std::exp(log_sum / static_cast<double>(la.size()));
}

// What a context says of the build that ran: the same text on both sides claims the same code.
// The library's file, digest and chosen X25519 code count too: one build running libsodium's AVX
// code on one side and its portable code on the other claims two codes, not one.
std::string build_claim(const std::optional<RunContext>& context) {
    if (!context) return {};
    return context->kexbench.value_or("") + '\n' + context->crypto.value_or("") + '\n' +
           context->crypto_library.value_or("") + '\n' +
           context->crypto_library_sha256.value_or("") + '\n' + context->crypto_code.value_or("") +
           '\n' + context->compiler.value_or("") + '\n' + context->flags.value_or("");
}

// Lockstep rounds whose sides claim one build, yet whose reference levels, read at the same
// moments on one CPU, differ beyond both levels' intervals: one level is wrong, or the code
// differs in a way the contexts do not record (a preloaded library, the library's own flags).
std::vector<Finding> lockstep_level_findings(const ReviewedSide& a, const ReviewedSide& b) {
    std::vector<Finding> findings;
    if (!a.core || !b.core) return findings;
    const CoreSide &ca = *a.core, &cb = *b.core;
    const std::size_t rounds = std::min(ca.reference_levels.size(), cb.reference_levels.size());
    for (std::size_t i = 0; i < rounds && i < a.set->sweeps.size() && i < b.set->sweeps.size();
         ++i) {
        if (build_claim(a.review.contexts[i]) != build_claim(b.review.contexts[i]) ||
            build_claim(a.review.contexts[i]).empty())
            continue;
        const double apart = std::abs(std::log(cb.reference_levels[i] / ca.reference_levels[i]));
        const double allowed =
            kLevelCriticalValue *
            rounds_level_ratio_se(ca.reference_level_log_se[i], cb.reference_level_log_se[i], 1);
        if (!(allowed > 0) || apart <= allowed) continue;
        char text[160];
        std::snprintf(text, sizeof text, "%.2f%% apart (their intervals allow %.2f%%)",
                      std::expm1(apart) * 100, std::expm1(allowed) * 100);
        const std::filesystem::path &fa = a.set->sweeps[i].folder, &fb = b.set->sweeps[i].folder;
        findings.push_back(
            {FindingKind::levels_disagree,
             true,
             fa.string() + " and " + fb.string() +
                 " claim the same build and took turns on one CPU, but their reference levels "
                 "are " +
                 text +
                 ": either the code differs in a way context.txt does not record (a preloaded "
                 "library, the library's own build), or one level is wrong, and then every "
                 "figure of that side is off by as much",
             {fa, fb}});
    }
    return findings;
}

// The side's summary in the report's unit; with core cycles, the context learns what was kept.
SweepReport summarise_in_unit(const ReviewedSide& side, Unit unit, SideContext& context,
                              bool by_reference) {
    if (unit != Unit::core_cycles) return summarize_side(*side.set);
    context.core_counts = side.core->counts;
    context.canary = side.core->canary;
    if (!by_reference) return summarize_side(side.core->estimated);
    // Every run is kept: the reference, not the canary, takes the host's state out.
    for (CoreCount& count : context.core_counts) {
        count.kept_runs =
            count.runs - count.preempted_runs.value_or(0) - count.impossible_cpu_time_runs;
        count.few_quiet_runs = false;
    }
    context.reference_levels = side.core->reference_levels;
    context.reference_level_cis = side.core->reference_level_cis;
    context.references_near_level = side.core->references_near_level;
    SweepReport report = side.core->by_reference_summary
                             ? *side.core->by_reference_summary
                             : summarize_side(*side.core->by_reference, kReferenceMedian);
    widen_side_for_level(report, single_sweep_level_se(side));
    for (const CoreCount& count : context.core_counts) {
        const bool estimated =
            std::any_of(report.counts.begin(), report.counts.end(),
                        [&](const CountSummary& c) { return c.parties == count.parties; });
        if (!estimated)
            report.without_estimate.push_back({count.parties, count.kept_runs, count.runs});
    }
    return report;
}

ChartSide chart_of(const ReviewedSide& side, const SweepReport& report, std::string label,
                   Unit unit, const SideContext& context, bool through_reference) {
    const ChartCore core{side.core ? &*side.core : nullptr, through_reference};
    return chart_side(*side.set, report, std::move(label), chart_hz(unit, context), core);
}

Prepared summarise(const Options& options, const SweepSet& set) {
    const ReviewedSide side = review(set);
    Prepared prepared;
    prepared.context.sides.push_back(side_context(side));
    prepared.context.findings = side.review.findings;
    for (const Finding& finding : side.readings.findings)
        prepared.context.findings.push_back(finding);
    const std::vector<ReviewedSide> sides{side};
    prepared.context.unit = choose_unit(options, prepared.context, sides, options.folders);

    prepared.context.through_reference =
        prepared.context.unit == Unit::core_cycles && every_side_has_reference(sides);
    const SweepReport report =
        summarise_in_unit(side, prepared.context.unit, prepared.context.sides.front(),
                          prepared.context.through_reference);
    if (options.svg_path) {
        ChartData chart;
        chart.title = "kexbench: " + report.folder;
        chart.unit = prepared.context.unit;
        chart.estimates_through_reference = prepared.context.through_reference;
        chart.sides.push_back(chart_of(
            side, report, side_label(side.review.contexts, report.folder), prepared.context.unit,
            prepared.context.sides.front(), prepared.context.through_reference));
        chart.sides.back().sweep_seconds = sweep_durations(side.review.contexts);
        prepared.chart = std::move(chart);
    }
    prepared.report =
        render_sweep_report(report, options.format, options.details, prepared.context);
    return prepared;
}

// Sides that ran in lockstep are judged by their pairs of runs: raw, when their references cost
// nearly the same (near-identical code), else each through its own reference, at the quiet
// state; others as sets of sweeps, at the quiet state when through the reference. Chosen before
// anything is judged.
SweepComparison compare_with_pairs(const ReviewedSide& a, const ReviewedSide& b,
                                   bool through_reference, const SweepReport& report_a,
                                   const SweepReport& report_b, std::vector<Finding>& findings) {
    SweepComparison comparison = compare_summaries(report_a, report_b);
    const SidePairing pairing = pair_sides(*a.set, a.review.contexts, *b.set, b.review.contexts);
    // Only the schedules of two sides; "single" and unknown words leave it unknown.
    for (const char* known : {"lockstep", "duet", "alternating"})
        if (pairing.schedule == known) comparison.schedule = pairing.schedule;
    if (pairing.not_paired_reason)
        findings.push_back(
            {FindingKind::not_paired, true, *pairing.not_paired_reason, pairing.not_paired_files});
    for (const std::string& problem : pairing.runner_problems)
        findings.push_back({FindingKind::runner_record, true, problem, pairing.runner_files});
    const std::optional<double> levels = level_ratio(a, b);
    if (pairing.paired() && through_reference)
        for (Finding& finding : lockstep_level_findings(a, b)) findings.push_back(finding);
    const bool raw_pairs = !through_reference || (levels && std::abs(std::log(*levels)) <
                                                                std::log1p(kPairsLevelDifference));
    if (pairing.paired()) {
        std::vector<ModelPoint> estimates_a;
        for (const CountSummary& count : report_a.counts)
            estimates_a.push_back({count.parties, count.estimate});
        if (raw_pairs) {
            // Without the runs that shared their CPU, when both sides kept their CPU times.
            const bool without_preempted =
                a.core && b.core && a.core->ticks_in_place && b.core->ticks_in_place;
            const SidePairing unshared =
                without_preempted ? pair_sides(*a.core->ticks_in_place, a.review.contexts,
                                               *b.core->ticks_in_place, b.review.contexts)
                                  : SidePairing{};
            apply_pairs(
                comparison,
                judge_pairs(without_preempted ? unshared.rounds : pairing.rounds, estimates_a));
            comparison.judged = Judged::pairs;
            if (through_reference) comparison.pairs_level_ratio = levels;
        } else {
            const SidePairing at_level =
                pair_sides(*a.core->by_reference_in_place, a.review.contexts,
                           *b.core->by_reference_in_place, b.review.contexts);
            apply_pairs(comparison, judge_pairs(at_level.rounds, estimates_a));
            comparison.judged = Judged::quiet_state;
            widen_comparison_for_levels(
                comparison,
                rounds_level_ratio_se(mean_level_se(a), mean_level_se(b), at_level.rounds.size()));
        }
    } else if (through_reference) {
        // A set's intervals come from its sweeps' spread, which holds their levels and states.
        const auto scale_se = [](const ReviewedSide& side, const SweepReport& report) {
            return report.sweeps == 1 ? single_sweep_scale_se(single_sweep_level_se(side)) : 0.0;
        };
        comparison.judged = Judged::quiet_state;
        widen_comparison_for_levels(comparison,
                                    std::hypot(scale_se(a, report_a), scale_se(b, report_b)));
    }
    return comparison;
}

Prepared compare(const Options& options, const SweepSet& a, const SweepSet& b) {
    const std::vector<ReviewedSide> sides{review(a), review(b)};
    const ReviewedSide &side_a = sides[0], &side_b = sides[1];
    Prepared prepared;
    prepared.context.sides = {side_context(side_a), side_context(side_b)};
    auto& findings = prepared.context.findings;
    for (const ReviewedSide& side : sides) {
        findings.insert(findings.end(), side.review.findings.begin(), side.review.findings.end());
        findings.insert(findings.end(), side.readings.findings.begin(),
                        side.readings.findings.end());
    }
    for (Finding& finding : review_hosts(a.sweeps, side_a.review, b.sweeps, side_b.review))
        findings.push_back(std::move(finding));
    prepared.context.unit = choose_unit(options, prepared.context, sides, options.folders);

    const Unit unit = prepared.context.unit;
    prepared.context.through_reference =
        unit == Unit::core_cycles && every_side_has_reference(sides);
    const bool by_reference = prepared.context.through_reference;
    const SweepReport report_a =
        summarise_in_unit(side_a, unit, prepared.context.sides[0], by_reference);
    const SweepReport report_b =
        summarise_in_unit(side_b, unit, prepared.context.sides[1], by_reference);
    // Raw pairs are judged on the counter's cycles as loaded: a ratio of two runs microseconds
    // apart does not depend on the unit, and the model ratios build on A's estimates in the unit.
    const SweepComparison comparison =
        compare_with_pairs(side_a, side_b, by_reference, report_a, report_b, findings);
    if (options.svg_path) {
        ChartData chart;
        chart.title = "kexbench: B against A";
        chart.unit = unit;
        chart.estimates_through_reference = prepared.context.through_reference;
        chart.sides.push_back(chart_of(side_a, report_a,
                                       "A " + side_label(side_a.review.contexts, a.folder.string()),
                                       unit, prepared.context.sides[0], by_reference));
        chart.sides.push_back(chart_of(side_b, report_b,
                                       "B " + side_label(side_b.review.contexts, b.folder.string()),
                                       unit, prepared.context.sides[1], by_reference));
        chart.sides[0].sweep_seconds = sweep_durations(side_a.review.contexts);
        chart.sides[1].sweep_seconds = sweep_durations(side_b.review.contexts);
        add_comparison(chart, comparison);
        prepared.chart = std::move(chart);
    }
    prepared.report = render_comparison_report(comparison, a.folder.string(), b.folder.string(),
                                               options.format, prepared.context);
    prepared.comparison = comparison;
    return prepared;
}

// Warnings and notes on `err`; true when --strict makes them fatal.
bool report_findings(const std::vector<Finding>& findings, bool strict, std::ostream& err) {
    std::size_t warnings = 0;
    for (const Finding& finding : findings) {
        const bool fatal = strict && finding.warning;
        err << kProgram
            << (fatal             ? "error: "
                : finding.warning ? "warning: "
                                  : "note: ")
            << escaped(finding.message) << '\n';
        warnings += finding.warning ? 1 : 0;
    }
    if (strict && warnings > 0)
        err << kProgram << "stopping: " << warnings << " warning" << (warnings > 1 ? "s" : "")
            << " with --strict\n";
    return strict && warnings > 0;
}

}  // namespace

int run_report(const Options& options, std::ostream& out, std::ostream& err) {
    if (options.instructions) return run_instruction_report(options, out, err);
    try {
        std::vector<SweepSet> sides;
        for (const std::string& folder : options.folders) sides.push_back(load_sweep_set(folder));
        if (const auto clash = chart_path_is_an_input(options, sides)) {
            err << kProgram << *clash << "; choose another chart path\n";
            return kExitUsage;
        }
        const Prepared prepared =
            sides.size() == 1 ? summarise(options, sides[0]) : compare(options, sides[0], sides[1]);
        if (report_findings(prepared.context.findings, options.strict, err)) return kExitBadInput;
        if (prepared.chart) write_text_file(*options.svg_path, render_chart_svg(*prepared.chart));
        errno = 0;
        out << prepared.report << std::flush;
        if (!out) {
            err << kProgram << "cannot write the report to standard output"
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return kExitBadInput;
        }
        if (options.fail_if_slower_percent && prepared.comparison) {
            const GateVerdict verdict =
                judge_slowdown(*prepared.comparison, *options.fail_if_slower_percent);
            err << kProgram << verdict.line << '\n';
            if (verdict.outcome == GateOutcome::slower) return kExitSlower;
        }
        return kExitSuccess;
    } catch (const UsageError& error) {
        err << kProgram << escaped(error.what()) << '\n';
        return kExitUsage;
    } catch (const InputError& error) {
        err << kProgram << escaped(error.what()) << '\n';
    } catch (const OutputError& error) {
        err << kProgram << escaped(error.what()) << '\n';
    }
    return kExitBadInput;
}

}  // namespace kexbench::report
