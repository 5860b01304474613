/*
 * Summarises one side in the unit already chosen, by one of three sources: the loaded ticks, the
 * core-cycle estimates, or the figures through the reference. For core cycles it also fills the
 * side's context with run counts and levels. A requested range of party counts is applied to the
 * fit on all three routes, and on the reference route before the interval is widened for the
 * level.
 */
#include "analysis/side_in_unit.hpp"

#include <algorithm>

#include "analysis/estimator.hpp"
#include "analysis/level_uncertainty.hpp"
#include "analysis/side_levels.hpp"

namespace kexbench::report {

namespace {

// Takes the report by value, so that refitting changes this copy and not a summary stored in the
// side.
SweepReport fitted_on(SweepReport report, const std::optional<CountRange>& fit_counts) {
    if (fit_counts) refit_on_counts(report, *fit_counts);
    return report;
}

}  // namespace

SweepReport summarise_in_unit(const ReviewedSide& side, Unit unit, SideContext& context,
                              bool by_reference, const std::optional<CountRange>& fit_counts) {
    // Ticks leave the context untouched. Past this line side.core is dereferenced, so core cycles
    // may be asked for only when the side has them.
    if (unit != Unit::core_cycles) return fitted_on(summarise_side(*side.set), fit_counts);
    context.core_counts = side.core->counts;
    context.canary = side.core->canary;
    if (!by_reference) return fitted_on(summarise_side(side.core->estimated), fit_counts);
    // Every run is kept: the reference, not the canary, takes the host's state out.
    for (CoreCount& count : context.core_counts) {
        // Of 100 runs with 5 preempted and 2 with an impossible CPU time, 93 are kept. An unknown
        // number of preempted runs counts as 0.
        count.kept_runs =
            count.runs - count.preempted_runs.value_or(0) - count.impossible_cpu_time_runs;
        // Quiet runs do not decide what is kept on this route, so having few of them is no reason
        // for a remark.
        count.few_quiet_runs = false;
    }
    context.reference_levels = side.core->reference_levels;
    context.reference_level_cis = side.core->reference_level_cis;
    context.references_near_level = side.core->references_near_level;
    // A summary already stored with the side is reused; otherwise it is worked out from the
    // figures through the reference.
    SweepReport report = fitted_on(side.core->by_reference_summary
                                       ? *side.core->by_reference_summary
                                       : summarise_side(*side.core->by_reference, kReferenceMedian),
                                   fit_counts);
    widen_side_for_level(report, mean_level_se(side));
    // Party counts that have readings but no estimate in the summary are listed with their kept
    // and total runs, so that they do not vanish from the report.
    for (const CoreCount& count : context.core_counts) {
        const bool estimated =
            std::any_of(report.counts.begin(), report.counts.end(),
                        [&](const CountSummary& c) { return c.parties == count.parties; });
        if (!estimated)
            report.without_estimate.push_back({count.parties, count.kept_runs, count.runs});
    }
    return report;
}

}  // namespace kexbench::report
