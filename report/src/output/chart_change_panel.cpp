// A comparison's change per party count with its interval, and the geomean's band.
#include <algorithm>
#include <cstdio>
#include <string>

#include "common/number_format.hpp"
#include "output/chart_layout.hpp"
#include "output/chart_panel.hpp"

namespace kexbench::report {
namespace {

using namespace chart_layout;

constexpr double kChangePlotHeight = 190;

// The geomean's band (its interval) and line across the counts it covers, and a label saying
// what it is, in the panel's title line where no count's bar can lie under it.
void draw_geomean(SvgWriter& svg, const Plot& plot, const ChartGeomean& geomean,
                  const std::vector<ChartChange>& changes) {
    constexpr const char* kGeomeanColour = "#7B3294";
    svg.open("g", {{"class", "geomean"}});
    // With no counts listed the band keeps the full plot width and the label names no counts.
    double from = kLeft, to = kLeft + kPlotWidth;
    bool partial = false;
    if (!geomean.counts.empty()) {
        // The band reaches half a count past its first and last count, cut at the frame: counts 3
        // to 8 give 2.5 to 8.5. This and the binary search below rely on the counts being in
        // ascending order.
        from = std::max(kLeft, plot.x(geomean.counts.front() - 0.5));
        to = std::min(kLeft + kPlotWidth, plot.x(geomean.counts.back() + 0.5));
        for (const ChartChange& change : changes)
            partial = partial || !std::binary_search(geomean.counts.begin(), geomean.counts.end(),
                                                     change.parties);
    }
    // The counts are named only when the panel shows a change that the geomean leaves out.
    const std::string over = partial ? " of N = " + format_count_list(geomean.counts) : "";
    std::string label = "geomean" + over + ' ' + signed_percent(geomean.percent);
    if (geomean.low && geomean.high) {
        // SVG's y grows downwards, so the high end of the interval is the top edge and bottom
        // minus top gives a positive height.
        const double band_top = plot.y(*geomean.high), band_bottom = plot.y(*geomean.low);
        svg.element("rect", {{"x", svg_number(from)},
                             {"y", svg_number(band_top)},
                             {"width", svg_number(to - from)},
                             {"height", svg_number(band_bottom - band_top)},
                             {"fill", kGeomeanColour},
                             {"fill-opacity", "0.12"}});
        // Same rule as colour_of() uses for a single count: 1.2 .. 3.4 is changed, while an
        // interval that just touches 0, such as 0 .. 3.4, is not. The two must stay alike, or the
        // band's label and the dots would judge by different rules.
        const bool changed = *geomean.low > 0 || *geomean.high < 0;
        label += " (" + signed_percent(*geomean.low) + " .. " + signed_percent(*geomean.high) +
                 (changed ? "): changed" : "): ~");
    } else {
        label += ": not judged";
    }
    svg.element("line", {{"x1", svg_number(from)},
                         {"x2", svg_number(to)},
                         {"y1", svg_number(plot.y(geomean.percent))},
                         {"y2", svg_number(plot.y(geomean.percent))},
                         {"stroke", kGeomeanColour},
                         {"stroke-width", "1.5"}});
    svg.text_element("text",
                     {{"x", svg_number(kLeft + kPlotWidth)},
                      {"y", svg_number(plot.top - kPanelTitle + 16)},
                      {"text-anchor", "end"},
                      {"font-size", "12"},
                      {"font-weight", "bold"},
                      {"fill", kGeomeanColour}},
                     label);
    svg.close();
}

// Needs chart.changes to be set, which change_panel()'s shown() checks. The axis is fitted first,
// to the changes, the geomean and their intervals, and then the zero line, the geomean, the bars
// and the dots are painted in that order, each over the one before.
double draw_change_panel(SvgWriter& svg, const ChartData& chart, double top) {
    const std::vector<ChartChange>& changes = *chart.changes;
    // Starting both ends at 0 keeps the zero line on the axis even when every change has the same
    // sign. A missing interval end falls back to the change itself and so widens nothing.
    double low = 0, high = 0;
    for (const ChartChange& change : changes) {
        low = std::min({low, change.percent, change.low.value_or(change.percent)});
        high = std::max({high, change.percent, change.high.value_or(change.percent)});
    }
    if (chart.geomean) {
        const ChartGeomean& g = *chart.geomean;
        low = std::min({low, g.percent, g.low.value_or(g.percent)});
        high = std::max({high, g.percent, g.high.value_or(g.percent)});
    }
    // For example -0.3 .. 0.4 spans 0.7 and becomes -1.3 .. 1.4.
    if (high - low < 2) low -= 1, high += 1;  // a flat result still gets a readable scale
    const AxisTicks y_ticks = nice_ticks(low, high, 4);
    const Scale x = party_scale(chart);
    // The value scale runs from the plot's bottom edge to its top edge, so larger changes lie
    // higher.
    const Plot plot{
        top + kPanelTitle, kChangePlotHeight, x,
        Scale{y_ticks.low, y_ticks.high, top + kPanelTitle + kChangePlotHeight, top + kPanelTitle}};

    svg.open("g", {{"class", "panel change"}});
    draw_panel_title(svg, top, "Change per party count, B against A", chart.change_label);
    draw_axes(
        svg, plot, nice_ticks(x.low, x.high, 18, 1), [](double v) { return tick_label(v); },
        y_ticks,
        [](double v) {
            char buffer[32];
            // Zero is handled apart because %+g would print it with a sign, as "+0%".
            if (v == 0) return std::string("0%");
            std::snprintf(buffer, sizeof buffer, "%+g%%", v);
            return std::string(buffer);
        },
        "party count N", "change (%)");
    svg.element("line", {{"x1", svg_number(kLeft)},
                         {"x2", svg_number(kLeft + kPlotWidth)},
                         {"y1", svg_number(plot.y(0))},
                         {"y2", svg_number(plot.y(0))},
                         {"stroke", "#333333"},
                         {"stroke-dasharray", "3 3"}});
    // Drawn before the counts so that their bars and dots lie on top of the band.
    if (chart.geomean) draw_geomean(svg, plot, *chart.geomean, changes);
    // Black when the interval excludes 0 (the count changed), grey when it contains 0 ("~"),
    // hollow when there is no interval: the verdict reads from the colour alone.
    constexpr const char* kChanged = "#222222";
    constexpr const char* kUnchanged = "#9A9A9A";
    // Dereferences both ends of the interval, so callers must first check that both are there.
    const auto colour_of = [&](const ChartChange& change) {
        return *change.low > 0 || *change.high < 0 ? kChanged : kUnchanged;
    };
    svg.open("g", {{"class", "series"}, {"stroke", kChanged}, {"stroke-width", "1.5"}});
    // All bars go in before the first dot, so no bar crosses a dot. A count with only one end of
    // an interval gets no bar and is drawn hollow below, like one with none.
    for (const ChartChange& change : changes)
        if (change.low && change.high)
            draw_range(svg, x(change.parties), plot.y(*change.low), plot.y(*change.high),
                       colour_of(change));
    for (const ChartChange& change : changes) {
        const bool judged = change.low && change.high;
        const std::string colour = judged ? colour_of(change) : kChanged;
        // The fill tells judged from not judged: white inside a black outline when there is no
        // interval, otherwise the same colour as the bar.
        svg.element("circle", {{"cx", svg_number(x(change.parties))},
                               {"cy", svg_number(plot.y(change.percent))},
                               {"r", "4"},
                               {"stroke", colour},
                               {"fill", judged ? colour : "#ffffff"}});
    }
    svg.close();
    svg.close();
    return plot.bottom() + kPanelAxis;
}

}  // namespace

ChartPanel change_panel() {
    // The height is the same for any data, and is the sum of the parts that draw_change_panel()
    // lays out from top: title, plot and axis.
    return {[](const ChartData& chart) { return chart.changes.has_value(); },
            [](const ChartData&) { return kPanelTitle + kChangePlotHeight + kPanelAxis; },
            [](SvgWriter& svg, const ChartData& chart, double top) {
                draw_change_panel(svg, chart, top);
            }};
}

}  // namespace kexbench::report
