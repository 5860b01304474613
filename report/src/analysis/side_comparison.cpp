/*
 * Judges side B against side A by one of three routes, starting from the comparison of their two
 * summaries. Sides that pair up in lockstep are judged by raw pairs or by pairs taken through the
 * reference; unpaired sides keep the summary comparison. Where the figures go through the
 * reference, the uncertainty of the reference levels widens the result, except for raw pairs,
 * which do without the reference. Findings from the pairing and the levels are appended on the
 * way.
 */
#include "analysis/side_comparison.hpp"

#include <cmath>

#include "analysis/level_uncertainty.hpp"
#include "analysis/lockstep_pairing.hpp"
#include "analysis/paired_comparison.hpp"
#include "analysis/side_levels.hpp"

namespace kexbench::report {

SweepComparison compare_sides(const ReviewedSide& a, const ReviewedSide& b,
                              const std::optional<PairRunner>& runner, bool through_reference,
                              const SweepReport& report_a, const SweepReport& report_b,
                              std::vector<Finding>& findings) {
    SweepComparison comparison = compare_summaries(report_a, report_b);
    const SidePairing pairing =
        pair_sides(*a.set, a.review.contexts, *b.set, b.review.contexts, runner);
    // Only the schedules of two sides; "single" and unknown words leave it unknown.
    for (const char* known : {"lockstep", "duet", "alternating"})
        if (pairing.schedule == known) comparison.schedule = pairing.schedule;
    // A refused pairing is reported as a finding and is no error: the comparison goes on with the
    // sides as sets of sweeps.
    if (pairing.not_paired_reason)
        findings.push_back(
            {FindingKind::not_paired, true, *pairing.not_paired_reason, pairing.not_paired_files});
    for (const std::string& problem : pairing.runner_problems)
        findings.push_back({FindingKind::runner_record, true, problem, pairing.runner_files});
    const std::optional<double> levels = level_ratio(a, b);
    if (pairing.paired() && through_reference)
        for (Finding& finding : lockstep_level_findings(a, b)) findings.push_back(finding);
    // The logarithm makes the limit the same in both directions: B at 1.02 times A's level and B
    // at 1/1.02 of it both lie 0.0198 from zero. Without a level ratio, a comparison through the
    // reference cannot take the raw pairs.
    const bool raw_pairs = !through_reference || (levels && std::abs(std::log(*levels)) <
                                                                std::log1p(kPairsLevelDifference));
    if (pairing.paired()) {
        // A's estimates per party count, handed to judge_pairs() on either paired route.
        std::vector<ModelPoint> estimates_a;
        for (const CountSummary& count : report_a.counts)
            estimates_a.push_back({count.parties, count.estimate});
        if (raw_pairs) {
            // Without the runs that shared their CPU, when both sides kept their CPU times.
            const bool without_preempted =
                a.core && b.core && a.core->ticks_in_place && b.core->ticks_in_place;
            // Pairs the sides a second time, on the core sides' own tick sets. If either side
            // lacks such a set, this stays empty and the rounds of the first pairing are judged
            // instead.
            const SidePairing unshared =
                without_preempted ? pair_sides(*a.core->ticks_in_place, a.review.contexts,
                                               *b.core->ticks_in_place, b.review.contexts, runner)
                                  : SidePairing{};
            apply_pairs(
                comparison,
                judge_pairs(without_preempted ? unshared.rounds : pairing.rounds, estimates_a));
            comparison.judged = Judged::pairs;
            if (through_reference) comparison.pairs_level_ratio = levels;
        } else {
            // Here through_reference is true, so both sides must have a core side with
            // by_reference_in_place; the caller has to make sure of that before asking for this
            // route.
            const SidePairing at_level =
                pair_sides(*a.core->by_reference_in_place, a.review.contexts,
                           *b.core->by_reference_in_place, b.review.contexts, runner);
            apply_pairs(comparison, judge_pairs(at_level.rounds, estimates_a));
            comparison.judged = Judged::quiet_state;
            // An error in a reference level shifts all of a side's figures together, so the spread
            // between pairs does not show it. It is added here, after the pairs are applied, with
            // the number of rounds taken into account.
            widen_comparison_for_levels(
                comparison,
                rounds_level_ratio_se(mean_level_se(a), mean_level_se(b), at_level.rounds.size()));
        }
    } else if (through_reference) {
        // A set's intervals come from its sweeps' spread, which holds their levels and states.
        const auto scale_se = [](const ReviewedSide& side, const SweepReport& report) {
            return report.sweeps == 1 ? single_sweep_scale_se(single_sweep_level_se(side)) : 0.0;
        };
        // The two sides' errors are independent terms and add as squares: 0.003 and 0.004 give
        // 0.005. A side of several sweeps adds 0, so its levels are not counted twice.
        comparison.judged = Judged::quiet_state;
        widen_comparison_for_levels(comparison,
                                    std::hypot(scale_se(a, report_a), scale_se(b, report_b)));
    }
    return comparison;
}

}  // namespace kexbench::report
