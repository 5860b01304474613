// The cost per key operation by party count: estimates, intervals, spread and the model.
#include <algorithm>
#include <string>

#include "analysis/student_t.hpp"
#include "output/chart_layout.hpp"
#include "output/chart_panel.hpp"

namespace kexbench::report {
namespace {

using namespace chart_layout;

constexpr double kCostPlotHeight = 250;
// The number of steps; the curve gets one point more, as both ends are drawn.
constexpr int kModelSamples = 120;
// The cost axis: at least this share of the largest estimate from top to bottom (a flat sweep
// still gets a scale), and the spread may widen it by this many times the estimates' span.
constexpr double kLeastSpan = 0.02;
constexpr double kSpreadReach = 0.5;

// Works in three steps: fit the value axis, gather the notes for the title and the line above the
// plot, then draw side by side. Values stay in the chart's unit until they are drawn or compared
// with the ticks, which are in the display unit.
double draw_cost_panel(SvgWriter& svg, const ChartData& chart, double top) {
    // The axis spans the estimates and their intervals, so that a few percent between counts
    // or sides show; the spread widens it by at most kSpreadReach times their span, and a bar
    // that reaches further runs off the frame.
    double low = 0, high = 0, largest = 0;
    bool any = false;
    // The first value sets both ends, so the initial 0 does not pull the axis down to zero.
    const auto widen = [&](double value) {
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    };
    for (const ChartSide& side : chart.sides)
        for (const ChartRange& range : side.per_operation) {
            widen(range.centre);
            if (range.ci_low) widen(*range.ci_low);
            if (range.ci_high) widen(*range.ci_high);
            // Counts the top of the spread too, so the display unit is picked for the largest
            // value of any bar, not just for the estimates.
            largest = std::max({largest, range.high, range.centre});
        }
    const ValueUnit unit = value_unit(chart.unit, largest);
    const double span = std::max(high - low, kLeastSpan * high);
    // Starting from the estimates' own range means the spread can only widen the axis, never cut
    // an estimate or its interval off.
    double spread_low = low, spread_high = high;
    for (const ChartSide& side : chart.sides)
        for (const ChartRange& range : side.per_operation) {
            spread_low = std::min(spread_low, range.low);
            spread_high = std::max(spread_high, range.high);
        }
    // Estimates and intervals from 100 to 110 have a span of 10, so the spread may add 5 on each
    // side. With a spread of 80 .. 130 the axis covers 95 .. 115, and the margin of 0.04 * 20 =
    // 0.8 makes it 94.2 .. 115.8 before the ticks are chosen. A spread that reaches less far than
    // that sets the end itself. Costs are not negative, so the low end stops at 0.
    const double axis_low = std::max({0.0, spread_low, low - kSpreadReach * span});
    const double axis_high = std::min(spread_high, high + kSpreadReach * span);
    const double margin = 0.04 * (axis_high - axis_low);
    // Without an estimate above 0 there is nothing to fit, and the panel gets a plain 0 .. 1 axis.
    const AxisTicks y_ticks = any && high > 0
                                  ? nice_ticks(std::max(0.0, (axis_low - margin) * unit.factor),
                                               (axis_high + margin) * unit.factor, 5)
                                  : nice_ticks(0, 1, 5);
    const Scale x = party_scale(chart);
    const Plot plot{
        top + kPanelTitle, kCostPlotHeight, x,
        Scale{y_ticks.low, y_ticks.high, top + kPanelTitle + kCostPlotHeight, top + kPanelTitle}};

    svg.open("g", {{"class", "panel cost-per-operation"}});
    // The conditional below picks which of the two flags to set, so after the loop both are true
    // only when the sides' bars mean different things.
    bool runs_spread = false, sweeps_spread = false, untrusted = false;
    for (const ChartSide& side : chart.sides) {
        (side.spread_over_sweeps ? sweeps_spread : runs_spread) = true;
        untrusted = untrusted || (side.model && !side.model_trustworthy);
    }
    // What the thin bar spans, said per side when the sides differ.
    std::string spread = "thin bar: ";
    const std::string runs = "p5\xE2\x80\x93p95 of the runs",
                      sweeps = "the range of the sweeps' estimates";
    if (runs_spread && sweeps_spread) {
        for (std::size_t s = 0; s < chart.sides.size(); ++s)
            spread += std::string(s > 0 ? ", " : "") +
                      (chart.sides[s].spread_over_sweeps ? sweeps : runs) + " (" +
                      side_name(chart, s) + ")";
    } else {
        spread += sweeps_spread ? sweeps : runs;
    }
    bool cut = false;
    for (const ChartSide& side : chart.sides) cut = cut || side.spread_cut_at_floor;
    // Through the reference a run's ratio can fall below what the operation ever costs.
    if (cut) spread += ", from the clock-alone p1 up";
    // Compared with the ends of the ticks, not with axis_low and axis_high, because the ticks set
    // the scale of the frame. The factor brings the spread into the ticks' unit first.
    bool clipped = false;
    for (const ChartSide& side : chart.sides)
        for (const ChartRange& range : side.per_operation)
            clipped = clipped || range.low * unit.factor < y_ticks.low ||
                      range.high * unit.factor > y_ticks.high;
    if (clipped) spread += " (uncapped: off the frame)";
    bool preempted = false;
    for (const ChartSide& side : chart.sides)
        preempted = preempted || !side.preempted_counts.empty();
    draw_panel_title(svg, top, "Cost per key operation (per run / N\xC2\xB2) by party count",
                     "dot: the estimate, thick bar: its " + confidence_label() + " interval, " +
                         spread + "; dashed: the model" +
                         (preempted ? "; ringed: a sweep lost over 5 % of the count's runs to "
                                      "preemption"
                                    : ""));
    if (untrusted) {
        // Above the plot, where no bar can hide it.
        std::string whose = "model";
        // Counts the distrusted sides while their names are joined: the first gets no " and "
        // before it, and two or more turn the ending into " models". With a single side the text
        // is just "model".
        std::size_t distrusted = 0;
        if (chart.sides.size() > 1) {
            whose.clear();
            for (std::size_t s = 0; s < chart.sides.size(); ++s)
                if (chart.sides[s].model && !chart.sides[s].model_trustworthy)
                    whose += (distrusted++ > 0 ? " and " : "") + side_name(chart, s) + "'s";
            whose += distrusted > 1 ? " models" : " model";
        }
        svg.text_element("text",
                         {{"class", "distrusted"},
                          {"x", svg_number(kLeft + kPlotWidth)},
                          {"y", svg_number(top + 16)},
                          {"text-anchor", "end"},
                          {"font-size", "12"},
                          {"font-weight", "bold"},
                          {"fill", "#A0302A"}},
                         whose + " NOT TRUSTWORTHY (dotted grey)");
    }
    // Counts with runs but no estimate: named above the plot, marked on the party axis below.
    std::string without;
    // Entries are joined with "; " and name their side only when there is more than one. A single
    // side gives, for example, "N = 9: no estimate: 37 of 1000 runs unpreempted".
    for (std::size_t s = 0; s < chart.sides.size(); ++s)
        for (const ChartNoEstimate& count : chart.sides[s].without_estimate)
            without += (without.empty() ? "" : "; ") + std::string("N = ") +
                       std::to_string(count.parties) +
                       (chart.sides.size() > 1 ? " (" + side_name(chart, s) + ")" : "") + ": " +
                       count.why;
    // Starts at the left edge, on the same line where the model warning ends at the right edge.
    if (!without.empty())
        svg.text_element("text",
                         {{"class", "no-estimate"},
                          {"x", svg_number(kLeft)},
                          {"y", svg_number(top + 16)},
                          {"font-size", "12"},
                          {"fill", "#A0302A"}},
                         without);
    const AxisTicks x_ticks = nice_ticks(x.low, x.high, 18, 1);
    draw_axes(
        svg, plot, x_ticks, [](double v) { return tick_label(v); }, y_ticks,
        [](double v) { return tick_label(v); }, "party count N", unit.name + " per key operation");
    // The series groups below refer to this id in their clip-path, which cuts bars that reach past
    // the axis at the frame.
    draw_clip(svg, "cost-plot", plot);
    // The plot's scale is in the display unit, so every cost drawn below has to go through this
    // function; plot.y() alone would leave out the factor.
    auto y = [&](double value) { return plot.y(value * unit.factor); };
    for (std::size_t s = 0; s < chart.sides.size(); ++s) {
        const ChartSide& side = chart.sides[s];
        // Moves a side's marks sideways so that two sides do not hide each other at the same
        // count. The model line is drawn without it, at the true N.
        const double offset = side_offset(s, chart.sides.size());
        svg.open("g", {{"class", "series"}, {"clip-path", "url(#cost-plot)"}});
        // The first and last entries bound the curve, so per_operation has to be in ascending
        // order of parties. The line covers the measured range only and does not extrapolate.
        if (side.model && !side.per_operation.empty()) {
            const double from = side.per_operation.front().parties;
            const double to = side.per_operation.back().parties;
            std::string points;
            for (int i = 0; i <= kModelSamples; ++i) {
                // Evenly spaced and not limited to whole counts: from 3 to 63 the step is 0.5.
                // Multiplying before dividing keeps the arithmetic in double, because to - from is
                // one.
                const double n = from + (to - from) * i / kModelSamples;
                points +=
                    svg_number(x(n)) + ',' + svg_number(y(side.model->predict(n) / (n * n))) + ' ';
            }
            // The loop adds at least one point, so there is a trailing space to remove.
            points.pop_back();
            // A model the report marks NOT TRUSTWORTHY must not pass for the fitted line.
            const bool trusted = side.model_trustworthy;
            svg.element("polyline", {{"points", points},
                                     {"fill", "none"},
                                     {"stroke", trusted ? colour(s) : "#8A8A8A"},
                                     {"stroke-width", trusted ? "1.5" : "1.2"},
                                     {"stroke-dasharray", trusted ? "6 4" : "1.5 3"}});
        }
        // From here on each layer is painted over the one before: the thin spread, the thick
        // interval, the dot, then the ring. Another order would let the bars cover the estimate.
        svg.open("g", {{"class", "spread"},
                       {"stroke", colour(s)},
                       {"stroke-width", "1"},
                       {"stroke-opacity", "0.6"}});
        for (const ChartRange& range : side.per_operation)
            draw_range(svg, x(range.parties + offset), y(range.low), y(range.high));
        svg.close();
        svg.open("g", {{"class", "interval"}, {"stroke", colour(s)}, {"stroke-width", "3.5"}});
        for (const ChartRange& range : side.per_operation) {
            // The thick bar needs both ends; a count without them keeps its spread and its dot.
            if (!range.ci_low || !range.ci_high) continue;
            const std::string px = svg_number(x(range.parties + offset));
            svg.element("line", {{"x1", px},
                                 {"x2", px},
                                 {"y1", svg_number(y(*range.ci_low))},
                                 {"y2", svg_number(y(*range.ci_high))}});
        }
        svg.close();
        // The white outline sets the dot apart from the bars of the same colour behind it.
        svg.open("g", {{"fill", colour(s)}, {"stroke", "#ffffff"}, {"stroke-width", "1"}});
        for (const ChartRange& range : side.per_operation)
            svg.element("circle", {{"cx", svg_number(x(range.parties + offset))},
                                   {"cy", svg_number(y(range.centre))},
                                   {"r", "4"}});
        svg.close();
        // The ring goes around the estimate's dot, so the count is looked up among the estimates.
        // One that has no estimate is skipped, as there is no dot to ring.
        for (const unsigned parties : side.preempted_counts) {
            const auto found =
                std::find_if(side.per_operation.begin(), side.per_operation.end(),
                             [&](const ChartRange& range) { return range.parties == parties; });
            if (found == side.per_operation.end()) continue;
            svg.element("circle", {{"class", "preempted-mark"},
                                   {"cx", svg_number(x(parties + offset))},
                                   {"cy", svg_number(y(found->centre))},
                                   {"r", "8"},
                                   {"fill", "none"},
                                   {"stroke", "#D9822B"},
                                   {"stroke-width", "2"}});
        }
        // These counts have no cost to place them by, so the cross sits just above the party axis,
        // in the side's colour and with the same sideways shift as its other marks.
        for (const ChartNoEstimate& count : side.without_estimate)
            svg.text_element("text",
                             {{"class", "no-estimate-mark"},
                              {"x", svg_number(x(count.parties + offset))},
                              {"y", svg_number(plot.bottom() - 4)},
                              {"text-anchor", "middle"},
                              {"font-size", "12"},
                              {"fill", colour(s)}},
                             "\xC3\x97");
        svg.close();
    }
    svg.close();
    return plot.bottom() + kPanelAxis;
}

}  // namespace

ChartPanel cost_panel() {
    // Shown for every chart. With no estimates it still draws its frame on the 0 .. 1 axis, along
    // with any counts that have runs but no estimate.
    return {[](const ChartData&) { return true; },
            [](const ChartData&) { return kPanelTitle + kCostPlotHeight + kPanelAxis; },
            [](SvgWriter& svg, const ChartData& chart, double top) {
                draw_cost_panel(svg, chart, top);
            }};
}

}  // namespace kexbench::report
