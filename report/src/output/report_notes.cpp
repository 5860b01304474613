#include "output/report_notes.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/contention.hpp"
#include "analysis/level_uncertainty.hpp"
#include "analysis/reference_level.hpp"
#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/interval_words.hpp"
#include "output/report_tables.hpp"

namespace kexbench::report {
namespace {

std::string steadiness_advice(WhatRan what, bool pinned) {
    switch (what) {
        case WhatRan::set:
            if (pinned)
                return "the set's intervals include it; to narrow them, run the sweeps on a "
                       "quieter CPU than the one they were pinned to, stop other load, or run "
                       "more sweeps";
            return "the set's intervals include it; to narrow them, pin the sweeps to a quiet "
                   "CPU (taskset -c), stop other load, or run more sweeps";
        case WhatRan::comparison_with_a_single_sweep:
            if (pinned)
                return "the sweeps were pinned to one CPU already: stop other load on it, or "
                       "compare sets of sweeps with scripts/compare.sh, which repeats and "
                       "interleaves them";
            return "pin the benchmark to one CPU (taskset -c), stop other load, or compare sets "
                   "of sweeps with scripts/compare.sh, which repeats and interleaves them";
        case WhatRan::comparison_of_sets:
            return "the intervals include it; to narrow them, pin the two sides to quiet CPUs "
                   "(scripts/compare.sh --cpus), stop other load, or run more rounds "
                   "(scripts/compare.sh --rounds)";
        case WhatRan::lockstep_pair:
            // Other advice would only send the user where they already are.
            return "the runs of a pair took turns, so a change of speed that slows A and B alike "
                   "cancels in their ratio; one that slows them unequally does not, and then "
                   "shows as per-count changes that differ from each other beyond their intervals";
        case WhatRan::one_sweep:
            break;
    }
    if (pinned)
        return "the sweep was pinned to one CPU already: stop other load on it, run more sweeps, "
               "or compare with scripts/compare.sh, which repeats and interleaves them";
    return "pin the benchmark to one CPU (taskset -c), stop other load, run more sweeps, or "
           "compare with scripts/compare.sh, which repeats and interleaves them";
}

// "level 110.2k core cycles" of a side, or its sweeps' range.
std::string reference_levels_text(const std::vector<double>& levels,
                                  const std::vector<std::optional<Interval>>& cis) {
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    // As a share of the level, with two significant digits: its interval is often narrower
    // than the level's own printed precision.
    if (levels.size() == 1 && !cis.empty() && cis.front()) {
        const double reach = std::max(*low / cis.front()->low, cis.front()->high / *low) - 1;
        char text[32];
        std::snprintf(text, sizeof text, "%.2g%%", reach * 100);
        return format_cycles(*low) + " core cycles (95% interval +-" + text + ")";
    }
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
            "times the sweep's reference level, the median over its counts of each count's "
            "10th percentile of references in core cycles (each with the fastest core-clock "
            "chain within 1 s of it): " +
            levels + "; runs that were preempted are left out") +
        '\n';
    return out;
}

bool has_without_estimate(const std::vector<CountWithoutEstimate>& counts, unsigned parties) {
    return std::any_of(counts.begin(), counts.end(),
                       [&](const CountWithoutEstimate& c) { return c.parties == parties; });
}

// The counts of one side only, leaving out those the other side has without an estimate.
std::vector<unsigned> one_sided(const std::vector<OneSidedCount>& counts,
                                const std::vector<CountWithoutEstimate>& other_lost) {
    std::vector<unsigned> parties;
    for (const OneSidedCount& count : counts)
        if (!has_without_estimate(other_lost, count.parties)) parties.push_back(count.parties);
    return parties;
}

}  // namespace

// Every sweep's context says it could run on one CPU only: it was pinned already.
bool pinned_to_one_cpu(const ReportContext& context) {
    bool any = false;
    for (const SideContext& side : context.sides)
        for (const LabelledContext& sweep : side.sweeps) {
            if (!sweep.context || !sweep.context->cpus) return false;
            const std::string& cpus = *sweep.context->cpus;
            if (cpus.empty() || cpus.find_first_not_of("0123456789") != std::string::npos)
                return false;
            any = true;
        }
    return any;
}

// One verdict for the whole report, below its table.
std::string steadiness_verdict(const std::vector<unsigned>& unsteady, std::size_t total,
                               WhatRan what, bool pinned, const Style& style) {
    if (unsteady.empty())
        return style.bullet() + "steadiness: no level shift inside any count's runs\n";
    return style.bullet() +
           style.text(
               "steadiness: " + std::to_string(unsteady.size()) + " of " + std::to_string(total) +
               " counts unsteady (N = " + counts_list(unsteady) +
               "): the host's speed changed while they ran: " + steadiness_advice(what, pinned)) +
           '\n';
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

std::string estimate_note(std::size_t sweeps, const Style& style,
                          const HeadlineEstimator& statistic, bool core) {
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
    else if (comparison.judged == Judged::pairs && comparison.pairs_level_ratio) {
        char apart[32];
        std::snprintf(apart, sizeof apart, "%.2f%%",
                      std::abs(*comparison.pairs_level_ratio - 1) * 100);
        note(
            std::string("judged by raw pairs of runs: the two sides' reference levels differ by ") +
            apart + ", less than " + std::to_string(static_cast<int>(kPairsLevelDifference * 100)) +
            "%, so the code is the same or nearly so, which the host slows alike");
    } else if (comparison.judged == Judged::pairs)
        note(
            "judged by raw pairs of runs: the figures are not through the reference, so the "
            "pairs' ratios are taken as they ran, whatever the two codes' levels");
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
    // A count a side ran but could not estimate is named as such, not as missing.
    std::vector<unsigned> missing, unestimated;
    for (const unsigned parties : left_out)
        (has_without_estimate(comparison.without_estimate_a, parties) ||
                 has_without_estimate(comparison.without_estimate_b, parties)
             ? unestimated
             : missing)
            .push_back(parties);
    std::string why_left_out;
    if (!missing.empty())
        why_left_out = "N = " + format_count_list(missing) + " missing from a sweep";
    if (!unestimated.empty())
        why_left_out += (why_left_out.empty() ? "" : "; ") + std::string("N = ") +
                        format_count_list(unestimated) + " without an estimate on a side";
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
                                pinned_to_one_cpu(context), style);
    const std::vector<unsigned> only_a =
                                    one_sided(comparison.only_in_a, comparison.without_estimate_b),
                                only_b =
                                    one_sided(comparison.only_in_b, comparison.without_estimate_a);
    if (!only_a.empty()) note("party counts only in A: " + counts_list(only_a));
    if (!only_b.empty()) note("party counts only in B: " + counts_list(only_b));
    for (const auto& [side, lost] : {std::pair{"A", &comparison.without_estimate_a},
                                     std::pair{"B", &comparison.without_estimate_b}})
        for (const CountWithoutEstimate& count : *lost)
            note("N = " + std::to_string(count.parties) + " in " + side + ": " +
                 no_estimate_words(count) + ", so it is not compared");
    if (comparison.counts.empty()) note("no party count is in both sides");
    return notes + core_notes(context, style);
}

}  // namespace kexbench::report
