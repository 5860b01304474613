/*
 * Carries the figures of a finished analysis into the plain structures the chart is drawn from.
 * report_chart() walks the sides, picks a label and a counter rate for each and hands them to
 * chart_side(), which multiplies the model, the intervals and the ranges by one scale factor but
 * leaves the traces unscaled, with the factor stored beside them. A comparison is added after the
 * sides, its ratios turned into percent changes. Estimates, intervals and verdicts arrive already
 * computed; what is worked out on the spot is the floor that limits a range's lower end.
 */
#include "output/chart_data.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "analysis/run_trace.hpp"
#include "analysis/statistics.hpp"
#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/report_tables.hpp"

namespace kexbench::report {

std::string side_label(const std::vector<std::optional<RunContext>>& contexts,
                       const std::string& folder) {
    // The first context alone is consulted: if it is missing, the folder is the label even when
    // later sweeps have one.
    if (contexts.empty() || !contexts.front()) return folder;
    const RunContext* context = &*contexts.front();
    std::string what;
    auto add = [&](const std::optional<std::string>& part) {
        // Absent and empty parts are skipped, so the label never gets a stray comma.
        if (part && !part->empty()) what += (what.empty() ? "" : ", ") + *part;
    };
    add(context->crypto);
    add(context->cpu);
    if (const auto hz = context->counter_hz()) add(format_ghz(*hz));
    return what.empty() ? folder : what + ": " + folder;
}

std::vector<std::optional<double>> sweep_durations(
    const std::vector<std::optional<RunContext>>& contexts) {
    std::vector<std::optional<double>> seconds;
    for (const auto& context : contexts) {
        // The empty entry goes in first, so a sweep without usable times still keeps its place and
        // the result stays index for index with the contexts.
        seconds.emplace_back();
        // Equal times count as in order and give 0 seconds. count() is in the time points' own
        // resolution, which must be whole seconds for the result to be right.
        if (context && context->started && context->finished &&
            *context->started <= *context->finished)
            seconds.back() = static_cast<double>((*context->finished - *context->started).count());
    }
    return seconds;
}

namespace {

// The count's fastest runs by the core clock alone, the lowest p1 over the side's sweeps: what a
// constant-time operation costs at best, in core cycles per run.
std::optional<double> clock_alone_floor(const CoreSide& side, unsigned parties) {
    // Stays empty when no sweep has runs at this party count; the caller then leaves its range
    // alone.
    std::optional<double> floor;
    for (const Sweep& sweep : side.estimated.sweeps)
        for (const PartyResult& result : sweep.results) {
            if (result.parties != parties || result.cycles.empty()) continue;
            // Sorted as a copy, since the order of the runs in the sweep carries meaning for the
            // trace.
            std::vector<std::uint64_t> sorted = result.cycles;
            std::sort(sorted.begin(), sorted.end());
            const double p1 = percentile_of_sorted(sorted, 1);
            // With p1 at 900 in one sweep and 880 in another, the floor is 880.
            floor = floor ? std::min(*floor, p1) : p1;
        }
    return floor;
}

// "+1.5" for a ratio of 1.015.
double percent_of_ratio(double ratio) { return (ratio - 1) * 100; }

std::string judged_words(const SweepComparison& comparison) {
    switch (comparison.judged) {
        case Judged::pairs:
            return "judged by the pairs of runs that took turns on one CPU (counter ticks)";
        case Judged::quiet_state:
            return std::string(
                       "judged at the quiet state: each side through its own reference "
                       "exchange, at its own level") +
                   (comparison.paired ? ", run by run against the runs of A next to them" : "");
        // Leaves the switch for the wording below. Without a default label, compilers can warn
        // when a new way of judging is not handled.
        case Judged::sweeps:
            break;
    }
    return comparison.paired ? "judged by the pairs of runs that took turns"
                             : "judged by the sweeps' estimates";
}

}  // namespace

ChartSide chart_side(const SweepSet& set, const SweepReport& report, std::string label,
                     std::optional<double> counter_hz, const ChartCore& core) {
    // Seconds per counter tick, or 1 to stay in cycles. At 2.5 GHz it is 4e-10, so 5,000,000 ticks
    // become 0.002 s.
    const double scale = counter_hz ? 1 / *counter_hz : 1;
    ChartSide side;
    side.label = std::move(label);
    side.trace_scale = scale;
    side.spread_over_sweeps = set.sweeps.size() > 1;
    if (report.model) {
        side.model = report.model->fit;
        side.model_trustworthy = report.model->trustworthy;
    }
    // The chart's model was copied from report.model, so that can be dereferenced in here. The
    // copy is rescaled in place; the report keeps its cycles.
    if (side.model) {
        side.model->key_generation_per_party *= scale;
        side.model->derivation *= scale;
        const auto scaled = [scale](const std::optional<Interval>& ci) {
            return ci ? std::optional<Interval>(Interval{ci->low * scale, ci->high * scale})
                      : std::nullopt;
        };
        side.derivation_ci = scaled(report.model->derivation_ci);
        side.key_generation_ci = scaled(report.model->key_generation_ci);
    }
    for (const CountSummary& count : report.counts) {
        // Brings a whole run down to one key operation, in the chart's unit: 1,200,000 cycles over
        // 12 operations are drawn as 100,000.
        const double per_operation = scale / key_operations(count.parties);
        ChartRange range{count.parties,
                         count.estimate * per_operation,
                         count.stats.p5 * per_operation,
                         count.stats.p95 * per_operation,
                         {},
                         {}};
        // With several sweeps the spread runs from the lowest to the highest sweep estimate and
        // replaces p5 .. p95. The empty check matters because minmax_element would return end
        // iterators, which must not be dereferenced.
        if (side.spread_over_sweeps && !count.sweep_estimates.empty()) {
            const auto [lowest, highest] =
                std::minmax_element(count.sweep_estimates.begin(), count.sweep_estimates.end());
            range.low = *lowest * per_operation;
            range.high = *highest * per_operation;
        }
        if (count.estimate_ci) {
            range.ci_low = count.estimate_ci->low * per_operation;
            range.ci_high = count.estimate_ci->high * per_operation;
        }
        // Applies to a single sweep, whose low end is still p5, not an estimate of a sweep.
        if (core.through_reference && core.side && !side.spread_over_sweeps)
            if (const auto floor = clock_alone_floor(*core.side, count.parties)) {
                // Never above the estimate's own interval, which the bar must still reach.
                const double cut =
                    std::min(*floor * per_operation, range.ci_low.value_or(range.centre));
                // The low end is only ever raised. With p5 at 90, the floor at 95 and the interval
                // starting at 93, the cut is 93 and the bar starts there; a p5 of 94 would stay.
                if (range.low < cut) {
                    range.low = cut;
                    side.spread_cut_at_floor = true;
                }
            }
        side.per_operation.push_back(range);
    }
    for (const CountWithoutEstimate& count : report.without_estimate)
        side.without_estimate.push_back({count.parties, no_estimate_words(count)});
    // Lists counts that lost many runs to preemption but kept enough of the others to be
    // estimated.
    if (core.side && core.through_reference)
        for (const CoreCount& count : core.side->counts)
            if (count.many_preempted && !count.too_few_unpreempted)
                side.preempted_counts.push_back(count.parties);
    // Indexed because the readings are parallel to the set: core.side->sweeps must have the same
    // sweeps and counts in the same order.
    for (std::size_t s = 0; s < set.sweeps.size(); ++s) {
        std::vector<TraceCount> counts;
        const auto& results = set.sweeps[s].results;
        for (std::size_t c = 0; c < results.size(); ++c) {
            // The reference holds until the next emplace_back(), so it must not be kept beyond
            // this pass of the loop.
            TraceCount& count =
                counts.emplace_back(TraceCount{results[c].parties, results[c].cycles});
            if (!core.side) continue;
            const CoreSweepCount& converted = core.side->sweeps[s][c];
            const bool values = report.values == SetValues::core_cycles;
            if (values) count.cycles = converted.clock.core_cycles;
            // Each run in its place through its reference, as the estimates are; a preempted
            // run is a 0 there, which the trace leaves out.
            const auto& in_place = core.side->by_reference_in_place;
            // Unlike the clock values, these are matched by bounds and party count first. If they
            // do not fit, the runs by the core clock set above remain.
            if (values && core.through_reference && in_place && s < in_place->sweeps.size() &&
                c < in_place->sweeps[s].results.size() &&
                in_place->sweeps[s].results[c].parties == results[c].parties)
                count.cycles = in_place->sweeps[s].results[c].cycles;
            count.core_hz = converted.clock.core_hz;
            // Points into the side's readings instead of copying them, so these must stay alive
            // until trace_runs() has read the counts.
            if (core.side->canary) count.contended = &converted.contended;
        }
        side.traces.push_back(trace_runs(counts));
        // Pushed together with the trace, so a trace and its name share an index.
        side.sweep_names.push_back(set.sweeps[s].folder.filename().string());
    }
    return side;
}

void add_comparison(ChartData& chart, const SweepComparison& comparison) {
    std::vector<ChartChange> changes;
    for (const CountComparison& row : comparison.counts) {
        if (!row.change_percent) continue;
        ChartChange change{row.parties, *row.change_percent, {}, {}};
        if (row.change_ci_percent) {
            change.low = row.change_ci_percent->low;
            change.high = row.change_ci_percent->high;
        }
        changes.push_back(change);
    }
    // Set even when no row had a change.
    chart.changes = changes;
    if (comparison.paired)
        chart.change_label = "from the pairs of runs that took turns: black: changed (its " +
                             confidence_label() +
                             " interval, the bar, excludes 0); grey: ~ (the interval contains "
                             "0); band: the geomean";
    if (comparison.geomean_ratio) {
        ChartGeomean geomean{
            percent_of_ratio(*comparison.geomean_ratio), {}, {}, comparison.geomean_counts};
        // The conversion keeps the order of the bounds: 0.98 .. 1.03 becomes -2 .. +3.
        if (comparison.geomean_ci) {
            geomean.low = percent_of_ratio(comparison.geomean_ci->low);
            geomean.high = percent_of_ratio(comparison.geomean_ci->high);
        }
        chart.geomean = geomean;
    }
    ChartVerdict verdict;
    if (comparison.derivation_ratio) {
        verdict.b_percent = percent_of_ratio(*comparison.derivation_ratio);
        if (comparison.derivation_ratio_ci) {
            verdict.b_low = percent_of_ratio(comparison.derivation_ratio_ci->low);
            verdict.b_high = percent_of_ratio(comparison.derivation_ratio_ci->high);
        }
    }
    verdict.b_no_interval = comparison.derivation_no_interval;
    verdict.models_trustworthy = comparison.models_trustworthy;
    verdict.judged = judged_words(comparison);
    // Set for any comparison, even without a derivation ratio; its presence also keeps the
    // single-sweep headline panel off the chart.
    chart.verdict = verdict;
}

ChartData report_chart(const ReportResult& result) {
    const ReportContext& context = result.context;
    ChartData chart;
    // Without a comparison there must be at least one side, as front() is undefined on an empty
    // vector.
    chart.title = result.comparison ? std::string("kexbench: B against A")
                                    : "kexbench: " + result.sides.front().report.folder;
    chart.unit = context.unit;
    chart.estimates_through_reference = context.through_reference;
    for (std::size_t i = 0; i < result.sides.size(); ++i) {
        const ResultSide& side = result.sides[i];
        const std::vector<std::optional<RunContext>>& contexts = side.loaded->contexts;
        const std::string label =
            side_label(contexts, result.comparison ? side.folder : side.report.folder);
        // No rate unless the axis shows time, which makes chart_side() keep cycles. context.sides
        // must run parallel to result.sides.
        const std::optional<double> hz =
            axis_unit(context.unit) == Unit::time ? context.sides[i].counter_hz : std::nullopt;
        // Borrows the readings from the result for the length of the chart_side() call.
        const ChartCore core{side.core ? &*side.core : nullptr, context.through_reference};
        chart.sides.push_back(chart_side(side.loaded->set, side.report,
                                         result.comparison ? (i == 0 ? "A " : "B ") + label : label,
                                         hz, core));
        chart.sides.back().sweep_seconds = sweep_durations(contexts);
    }
    if (result.comparison) add_comparison(chart, *result.comparison);
    return chart;
}

}  // namespace kexbench::report
