// The core clock read before each run, on the trace's run axis.
#include <algorithm>
#include <cstdio>
#include <string>

#include "output/chart_layout.hpp"
#include "output/chart_panel.hpp"

namespace kexbench::report {
namespace {

using namespace chart_layout;

constexpr double kClockPlotHeight = 120;

// or neither.
double draw_clock_panel(SvgWriter& svg, const ChartData& chart, double top) {
    // The longest trace sets the run axis, so sweeps of different length share one scale and a
    // shorter one ends early.
    std::size_t total_runs = 0;
    double low = 0, high = 0;
    // The first reading sets both ends of the range. Without this flag low would stay at its
    // initial 0 and the axis would stretch down to 0 GHz.
    bool any = false;
    for (const ChartSide& side : chart.sides)
        for (const RunTrace& trace : side.traces) {
            total_runs = std::max(total_runs, trace.total_runs);
            for (const TraceBlock& block : trace.blocks) {
                if (!block.core_hz) continue;
                const double ghz = *block.core_hz / 1e9;
                low = any ? std::min(low, ghz) : ghz;
                high = any ? std::max(high, ghz) : ghz;
                any = true;
            }
        }
    // A steady clock still gets a readable scale: at least 0.2 GHz.
    const double middle = (low + high) / 2;
    // Widens around the middle: 3.00 .. 3.04 GHz becomes 2.92 .. 3.12.
    if (high - low < 0.2) low = middle - 0.1, high = middle + 0.1;
    const AxisTicks y_ticks = nice_ticks(low, high, 4);
    // At least one run is assumed, so that the axis has a width even when the traces hold none.
    const AxisTicks x_ticks =
        nice_ticks(0, static_cast<double>(std::max<std::size_t>(total_runs, 1)), 9);
    // The x scale ends at the last tick, not at the run count, so the ticks and the lines use the
    // same mapping.
    const Plot plot{
        top + kPanelTitle, kClockPlotHeight, Scale{0, x_ticks.high, kLeft, kLeft + kPlotWidth},
        Scale{y_ticks.low, y_ticks.high, top + kPanelTitle + kClockPlotHeight, top + kPanelTitle}};

    svg.open("g", {{"class", "panel core-clock"}});
    draw_panel_title(svg, top, "Core clock read before each run",
                     "per block of " + std::to_string(kTraceBlockRuns) +
                         " runs: the median clock; orange: more than half the block's runs "
                         "contended (the vector canary ran slow: a busy sibling thread)");
    draw_axes(
        svg, plot, x_ticks, [](double v) { return tick_label(v); }, y_ticks,
        [](double v) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%.2f", v);
            return std::string(buffer);
        },
        "run index in the sweep (N = 3 first)", "GHz");
    // The id given here is what the clip-path of the series below refers to. It has to differ from
    // the other panels' ids, such as "cost-plot", because they all end up in one SVG document.
    draw_clip(svg, "clock-plot", plot);
    // Painted before the series, so the clock lines stay visible on top of the marks.
    draw_contended(svg, chart, plot, "clock-plot");
    for (std::size_t s = 0; s < chart.sides.size(); ++s) {
        const ChartSide& side = chart.sides[s];
        // A lone sweep is drawn nearly solid; several are more transparent, so that lines lying
        // over each other can still be told apart.
        svg.open("g", {{"class", "series"},
                       {"clip-path", "url(#clock-plot)"},
                       {"fill", "none"},
                       {"stroke", colour(s)},
                       {"stroke-width", "1.2"},
                       {"stroke-opacity", side.traces.size() == 1 ? "0.95" : "0.6"}});
        for (const RunTrace& trace : side.traces) {
            std::string points;
            // Each block gives one point at the middle of its runs: a block of 50 runs starting at
            // run 100 is drawn at 125. Dividing by 2.0 keeps the half for an odd number of runs. A
            // block without a reading adds no point, so the line goes straight from the block
            // before it to the one after.
            for (const TraceBlock& block : trace.blocks) {
                if (!block.core_hz) continue;
                const double middle_run = static_cast<double>(block.first_run) + block.runs / 2.0;
                points += svg_number(plot.x(middle_run)) + ',' +
                          svg_number(plot.y(*block.core_hz / 1e9)) + ' ';
            }
            // A trace without readings draws nothing, and the check also protects pop_back(),
            // which must not be called on an empty string. What it removes is the last separator.
            if (points.empty()) continue;
            points.pop_back();
            svg.element("polyline", {{"points", points}});
        }
        svg.close();
    }
    svg.close();
    return plot.bottom() + kPanelAxis;
}

}  // namespace

ChartPanel clock_panel() {
    // Shown only for charts that has_clock() accepts, since the panel has nothing else to plot.
    return {[](const ChartData& chart) { return has_clock(chart); },
            [](const ChartData&) { return kPanelTitle + kClockPlotHeight + kPanelAxis; },
            [](SvgWriter& svg, const ChartData& chart, double top) {
                draw_clock_panel(svg, chart, top);
            }};
}

}  // namespace kexbench::report
