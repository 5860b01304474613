// Every run in sweep order, in blocks, with the count boundaries and contended stretches.
#include <algorithm>
#include <string>

#include "output/chart_layout.hpp"
#include "output/chart_panel.hpp"

namespace kexbench::report {
namespace {

using namespace chart_layout;

// Used both when drawing and in the height that trace_panel() reports; the two have to agree or
// the next panel would overlap this one or leave a gap.
constexpr double kTracePlotHeight = 210;

// Builds a polyline's points, one per block. `scale` brings a traced value to the chart's cost per
// key operation, and the unit's factor turns that into the axis figure. An empty trace gives an
// empty string.
std::string trace_points(const RunTrace& trace, double scale, bool minimum, const Plot& plot,
                         const ValueUnit& unit) {
    std::string points;
    for (const TraceBlock& block : trace.blocks) {
        // Each point sits at the middle of its block: a block of 50 runs starting at 100 is drawn
        // at 125. Dividing by 2.0 keeps the half for an odd number of runs.
        const double middle = static_cast<double>(block.first_run) + block.runs / 2.0;
        const double value = (minimum ? block.min : block.median) * scale * unit.factor;
        points += svg_number(plot.x(middle)) + ',' + svg_number(plot.y(value)) + ' ';
    }
    if (!points.empty()) points.pop_back();
    return points;
}

// Each count's estimate as a dashed line across the runs of that count, so that the trace is
// read against what the report states.
void draw_estimates(SvgWriter& svg, const ChartData& chart, const Plot& plot,
                    const ValueUnit& unit) {
    svg.open("g", {{"class", "estimates"},
                   {"clip-path", "url(#trace-plot)"},
                   {"stroke", "#222222"},
                   {"stroke-width", "1.4"},
                   {"stroke-dasharray", "5 3"}});
    for (const ChartSide& side : chart.sides) {
        if (side.traces.empty()) continue;
        // The side's first sweep stands for all of them here: one set of dashes is drawn per side,
        // placed by that sweep's count boundaries.
        const RunTrace& trace = side.traces.front();
        for (std::size_t b = 0; b < trace.boundaries.size(); ++b) {
            const TraceBoundary& boundary = trace.boundaries[b];
            // A count's runs end where the next count's begin, and the last count's at the end of
            // the trace.
            const std::size_t end = b + 1 < trace.boundaries.size()
                                        ? trace.boundaries[b + 1].first_run
                                        : trace.total_runs;
            const auto range =
                std::find_if(side.per_operation.begin(), side.per_operation.end(),
                             [&](const ChartRange& r) { return r.parties == boundary.parties; });
            // A count without an estimate has no height to draw at, and one without runs would
            // give a line of no length.
            if (range == side.per_operation.end() || end == boundary.first_run) continue;
            // No trace_scale here: the estimates are already per key operation, unlike the block
            // values in trace_points().
            const std::string y = svg_number(plot.y(range->centre * unit.factor));
            svg.element("line",
                        {{"x1", svg_number(plot.x(static_cast<double>(boundary.first_run)))},
                         {"x2", svg_number(plot.x(static_cast<double>(end)))},
                         {"y1", y},
                         {"y2", y}});
        }
    }
    svg.close();
}

// Works in two passes. The first finds the value range and the longest trace over all sides; the
// second paints from back to front: axes, contended shading, count boundaries, traces, estimates.
// Returns the y where the panel ends, which matches `top` plus the height trace_panel() reports.
double draw_trace_panel(SvgWriter& svg, const ChartData& chart, double top) {
    // Through the reference a block's fastest run is mostly its reference's noise (a ratio
    // below what the operation ever costs): only the medians are drawn.
    const bool minimums = !chart.estimates_through_reference;
    std::size_t total_runs = 0;
    double largest = 0, smallest = 0;
    bool any = false;
    const RunTrace* marked = nullptr;  // whose count boundaries are drawn: the longest trace
    for (const ChartSide& side : chart.sides) {
        for (const RunTrace& trace : side.traces) {
            if (!marked || trace.total_runs > marked->total_runs) marked = &trace;
            total_runs = std::max(total_runs, trace.total_runs);
            // Block medians bound the scale; a block's few slowest runs would squash the rest.
            for (const TraceBlock& block : trace.blocks) {
                largest = std::max(largest, block.median * side.trace_scale);
                const double low = (minimums ? block.min : block.median) * side.trace_scale;
                // `any` marks the first value; a plain minimum against the initial 0 would pin the
                // axis to 0.
                smallest = any ? std::min(smallest, low) : low;
                any = true;
            }
        }
        // The estimates are drawn over the runs, on the same scale.
        for (const ChartRange& range : side.per_operation) {
            largest = std::max(largest, range.centre);
            smallest = any ? std::min(smallest, range.centre) : range.centre;
            any = true;
        }
    }
    const ValueUnit unit = value_unit(chart.unit, largest);
    // From just below the fastest block, not from 0: the phases of a few percent must show.
    const double reach = std::max(largest * 1.1 - smallest, 0.02 * largest);
    // The lower end is held at 0 because a cost cannot be negative. With nothing to show, 0 .. 1
    // gives the scale a span it can divide by.
    const AxisTicks y_ticks = largest > 0
                                  ? nice_ticks(std::max(0.0, smallest - 0.05 * reach) * unit.factor,
                                               (smallest + reach) * unit.factor, 4)
                                  : nice_ticks(0, 1, 4);
    const AxisTicks x_ticks =
        nice_ticks(0, static_cast<double>(std::max<std::size_t>(total_runs, 1)), 9);
    const bool sets = any_set(chart);
    // The key row pushes the plot down by its own height; the same condition adds it in
    // trace_panel()'s height.
    const double title = kPanelTitle + (sets ? kTraceKeyHeight : 0);
    // The y scale's low value maps to the larger pixel, since SVG's y grows downwards.
    const Plot plot{top + title, kTracePlotHeight,
                    Scale{0, x_ticks.high, kLeft, kLeft + kPlotWidth},
                    Scale{y_ticks.low, y_ticks.high, top + title + kTracePlotHeight, top + title}};

    // Stays open until the end of the function, so each inner group has to be closed before the
    // next one starts.
    svg.open("g", {{"class", "panel run-trace"}});
    draw_panel_title(
        svg, top,
        chart.estimates_through_reference
            ? "Every run in sweep order: cost per key operation, through the reference as the "
              "estimates"
            : "Every run in sweep order: cost per key operation",
        "per block of " + std::to_string(kTraceBlockRuns) + " runs; " +
            (sets       ? "the median, one line per sweep (key below)"
             : minimums ? "solid: median, thin: minimum"
                        : "the median") +
            "; dashes: the estimates; grey lines: counts" +
            (has_contention(chart) ? "; orange: contended runs" : "") +
            // A set's key has room for the durations; the subtitle then would not.
            (sets ? "" : durations_note(chart)));
    if (sets) {
        // The key: each sweep's line as drawn, and its name.
        svg.open("g", {{"class", "sweep-key"}, {"font-size", "11"}, {"fill", "#333333"}});
        double key_x = kLeft;
        const double key_y = top + kPanelTitle + 8;
        for (std::size_t s = 0; s < chart.sides.size(); ++s) {
            const ChartSide& side = chart.sides[s];
            for (std::size_t i = 0; i < side.traces.size(); ++i) {
                std::string name =
                    i < side.sweep_names.size() ? side.sweep_names[i] : std::to_string(i + 1);
                name = chart.sides.size() > 1 ? side_name(chart, s) + "/" + name : "sweep " + name;
                // Text cannot be measured here, so its width is estimated at 6.5 px a byte: "sweep
                // 1" takes 30 + 45.5 + 12 = 87.5 px. The 30 covers the line sample and its gap to
                // the name.
                const double width = 30 + 6.5 * static_cast<double>(name.size()) + 12;
                // Ends only this side's entries; the next side goes on from the same key_x.
                if (key_x + width > kLeft + kPlotWidth) break;
                SvgWriter::Attributes swatch{{"x1", svg_number(key_x)},
                                             {"x2", svg_number(key_x + 24)},
                                             {"y1", svg_number(key_y - 4)},
                                             {"y2", svg_number(key_y - 4)},
                                             {"stroke", sweep_colour(s, i, side.traces.size())},
                                             {"stroke-width", "2"}};
                const char* dash = kSweepDashes[i % kSweepDashes.size()];
                // The first pattern is the empty string, meaning a solid line, so the attribute is
                // left out.
                if (*dash) swatch.emplace_back("stroke-dasharray", dash);
                svg.element("line", swatch);
                svg.text_element("text", {{"x", svg_number(key_x + 29)}, {"y", svg_number(key_y)}},
                                 name);
                key_x += width;
            }
        }
        const std::string durations = durations_note(chart);
        if (!durations.empty())
            svg.text_element("text", {{"x", svg_number(key_x + 6)}, {"y", svg_number(key_y)}},
                             durations.substr(2));  // without the subtitle's "; "
        svg.close();
    }
    draw_axes(
        svg, plot, x_ticks, [](double v) { return tick_label(v); }, y_ticks,
        [](double v) { return tick_label(v); }, "run index in the sweep (N = 3 first)",
        unit.name + " per key operation");
    // Defines the id that the shading, the traces and the estimates all refer to. Block minimums
    // and medians may lie outside the axes, and the clip keeps them off the labels.
    draw_clip(svg, "trace-plot", plot);
    draw_contended(svg, chart, plot, "trace-plot");
    // Null when no side has a trace; the panel then keeps its axes but gets no boundaries.
    if (marked) {
        svg.open("g", {{"class", "count-boundaries"}, {"font-size", "10"}, {"fill", "#555555"}});
        for (const TraceBoundary& boundary : marked->boundaries) {
            const double bx = plot.x(static_cast<double>(boundary.first_run));
            svg.element("line", {{"x1", svg_number(bx)},
                                 {"x2", svg_number(bx)},
                                 {"y1", svg_number(plot.top)},
                                 {"y2", svg_number(plot.bottom())},
                                 {"stroke", "#b0b0b0"},
                                 {"stroke-width", "1"}});
            svg.text_element("text", {{"x", svg_number(bx + 2)}, {"y", svg_number(plot.top + 11)}},
                             std::to_string(boundary.parties));
        }
        svg.close();
    }
    for (std::size_t s = 0; s < chart.sides.size(); ++s) {
        const ChartSide& side = chart.sides[s];
        // Several sweeps of one side: medians only, lighter, so that they stay apart.
        const bool one_sweep = side.traces.size() == 1;
        svg.open("g", {{"class", "series"},
                       {"clip-path", "url(#trace-plot)"},
                       {"fill", "none"},
                       {"stroke", colour(s)}});
        for (std::size_t i = 0; i < side.traces.size(); ++i) {
            const RunTrace& trace = side.traces[i];
            if (one_sweep) {
                // The minimum goes first so that the heavier median line is painted over it.
                if (minimums)
                    svg.element(
                        "polyline",
                        {{"points", trace_points(trace, side.trace_scale, true, plot, unit)},
                         {"stroke-width", "0.8"},
                         {"stroke-opacity", "0.55"}});
                svg.element("polyline",
                            {{"points", trace_points(trace, side.trace_scale, false, plot, unit)},
                             {"stroke-width", "1.2"},
                             {"stroke-opacity", "0.95"}});
                continue;
            }
            // The stroke set on the line replaces the group's colour, giving each sweep its own
            // shade.
            SvgWriter::Attributes line{
                {"points", trace_points(trace, side.trace_scale, false, plot, unit)},
                {"stroke", sweep_colour(s, i, side.traces.size())},
                {"stroke-width", "1.3"},
                {"stroke-opacity", "0.85"}};
            // Indexed just as in the key above, so that a sweep's line and its key entry carry the
            // same dash and shade.
            const char* dash = kSweepDashes[i % kSweepDashes.size()];
            if (*dash) line.emplace_back("stroke-dasharray", dash);
            svg.element("polyline", line);
        }
        svg.close();
    }
    // Comes last so that the dashes stay visible on top of the traces.
    draw_estimates(svg, chart, plot, unit);
    svg.close();
    return plot.bottom() + kPanelAxis;
}

// The core clock of every block of runs, on the trace's run axis, with the contended runs shaded:
// a slow stretch of the trace reads as a low clock (counter ticks), a shared core (contended),

}  // namespace

ChartPanel trace_panel() {
    // The lambdas capture nothing, which lets them convert to ChartPanel's plain function
    // pointers. The panel is shown for every chart, even one without traces.
    return {[](const ChartData&) { return true; },
            [](const ChartData& chart) {
                // Has to add up the same parts as draw_trace_panel(), including the key row for
                // sets.
                return kPanelTitle + (any_set(chart) ? kTraceKeyHeight : 0) + kTracePlotHeight +
                       kPanelAxis;
            },
            [](SvgWriter& svg, const ChartData& chart, double top) {
                // The returned end is dropped, because ChartPanel's draw returns nothing and the
                // height comes from the function above.
                draw_trace_panel(svg, chart, top);
            }};
}

}  // namespace kexbench::report
