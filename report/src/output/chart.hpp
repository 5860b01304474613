// Draws a sweep, a set or a comparison as one SVG of stacked panels: for a comparison first its
// verdict (b and the geomean with their intervals) and the change per count, then cost per key
// operation by party count with its spread, and a trace of every run in sweep order (with the
// core clock and the contended runs when the sweeps read them). Offers ChartData and
// render_chart_svg().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/cost_model.hpp"
#include "analysis/log_interval.hpp"
#include "analysis/run_trace.hpp"
#include "analysis/student_t.hpp"
#include "analysis/time_units.hpp"
#include "common/number_format.hpp"

namespace kexbench::report {

// One party count's cost per key operation, in the chart's unit.
struct ChartRange {
    unsigned parties = 0;
    double centre = 0;  // the headline estimate
    // The spread that goes with it: p5..p95 of the runs of one sweep, or for a set the sweeps'
    // own estimates, lowest to highest (runs pooled over sweeps could put p5 above a set's p1).
    double low = 0;
    double high = 0;
    std::optional<double> ci_low;  // the estimate's 95 % interval, when known
    std::optional<double> ci_high;
};

// A party count the side has runs of but no estimate, and why.
struct ChartNoEstimate {
    unsigned parties = 0;
    std::string why;  // "no estimate: 37 of 1000 runs unpreempted"
};

struct ChartSide {
    std::string label;  // what was measured (backend, CPU) and where: the legend's line
    std::vector<ChartRange> per_operation;
    std::vector<ChartNoEstimate> without_estimate;  // marked on the party axis and named
    // Counts a sweep lost more than a twentieth of to preemption: ringed, as the table marks them.
    std::vector<unsigned> preempted_counts;
    bool spread_over_sweeps = false;  // per_operation's low..high: the sweeps' estimates
    // Through the reference, a run's ratio to its reference can put it below what the operation,
    // constant-time, ever costs: the spread then starts at the count's fastest runs by the core
    // clock alone (their p1), and this says that some count's p5 lay below it.
    bool spread_cut_at_floor = false;
    std::optional<CostModel> model;         // per run, in the chart's unit; drawn per key operation
    bool model_trustworthy = true;          // false: drawn apart and marked, not as the fitted line
    std::optional<Interval> derivation_ci;  // b's, in the chart's unit
    std::optional<Interval> key_generation_ci;  // a's
    std::vector<RunTrace> traces;          // one per sweep, per key operation, as the estimates
    double trace_scale = 1;                // turns trace cycles into the chart's unit
    std::vector<std::string> sweep_names;  // one per trace, for the key: "1", "2", ...
    // How long each sweep ran, from its context (started .. finished), when known.
    std::vector<std::optional<double>> sweep_seconds;
};

struct ChartChange {
    unsigned parties = 0;
    double percent = 0;
    std::optional<double> low;  // the interval, when the comparison could judge this count
    std::optional<double> high;
};

// The geometric mean of the changes over the counts every sweep has, with its interval when
// judged.
struct ChartGeomean {
    double percent = 0;
    std::optional<double> low;
    std::optional<double> high;
    std::vector<unsigned> counts;  // ascending; the band spans these, named when fewer than all
};

// A comparison's answer, first on its chart: B's one derivation (b) against A's, in percent, with
// its interval, and how the comparison was judged.
struct ChartVerdict {
    std::optional<double> b_percent;  // derivation ratio - 1; none without both fits
    std::optional<double> b_low;      // its interval, when it has one
    std::optional<double> b_high;
    std::string b_no_interval;       // why it has none, in words
    bool models_trustworthy = true;  // false: b is shown, marked, and the geomean decides
    std::string judged;              // "at the quiet state: ...", in words
};

struct ChartData {
    std::string title;
    Unit unit = Unit::cycles;      // the report's; the value axis shows axis_unit(unit)
    std::vector<ChartSide> sides;  // one, or A then B
    std::optional<std::vector<ChartChange>> changes;  // for a comparison: B against A
    std::optional<ChartGeomean> geomean;              // drawn across the change panel
    std::optional<ChartVerdict> verdict;              // for a comparison: its first lines
    // The estimates, and with them the run trace, go through the reference exchange.
    bool estimates_through_reference = false;
    std::string change_label =
        "black: changed (its " + confidence_label() +
        " interval, the bar, excludes 0); grey: ~ (the interval contains 0); hollow: not judged "
        "(one sweep on a side); band: the geomean";
};

std::string render_chart_svg(const ChartData& chart);

}  // namespace kexbench::report
