// Turns a loaded sweep and its summary, or a comparison, into what the chart draws, in the
// report's unit, with a label saying what was measured. Offers side_label(), chart_side(),
// add_comparison() and report_chart().
#pragma once

#include <optional>
#include <string>

#include "analysis/comparison.hpp"
#include "analysis/core_cycle_side.hpp"
#include "analysis/report_result.hpp"
#include "analysis/sweep_report.hpp"
#include "input/run_context.hpp"
#include "input/sweep_set.hpp"
#include "output/chart.hpp"

namespace kexbench::report {

// "libsodium 1.0.18, AMD EPYC 7B13, 2.5961 GHz: results/a" from the first sweep's context (a set
// is one build on one host); the folder alone without a context.
std::string side_label(const std::vector<std::optional<RunContext>>& contexts,
                       const std::string& folder);

// What the side's readings add to its run trace.
// The traced values are the runs in core cycles when the summary's are (SweepReport::values).
struct ChartCore {
    const CoreSide* side = nullptr;  // nothing: the side has no readings
    // The estimates go through the reference: so do the traced values, and the spread starts
    // no lower than the runs by the clock alone.
    bool through_reference = false;
};

// Each sweep's duration from its context's started .. finished, when it has both in order.
std::vector<std::optional<double>> sweep_durations(
    const std::vector<std::optional<RunContext>>& contexts);

// The side's estimates with their intervals and spread, its model and one trace per sweep;
// `counter_hz` set: values in seconds, otherwise in cycles. With readings, the traces carry the
// core clock and the contended runs.
ChartSide chart_side(const SweepSet& set, const SweepReport& report, std::string label,
                     std::optional<double> counter_hz, const ChartCore& core = {});

// The comparison's verdict, changes per count and geomean.
void add_comparison(ChartData& chart, const SweepComparison& comparison);

// What the chart of a report draws: each side (named A and B in a comparison) and the verdict.
ChartData report_chart(const ReportResult& result);

}  // namespace kexbench::report
