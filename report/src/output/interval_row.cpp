/*
 * Draws the parts of an SVG chart that share one horizontal axis: rows of figures and the grid
 * behind them. The caller supplies the scale as a function, and the same `x` must go to both
 * functions or the dots will not line up with the ticks. SVG paints elements in the order they are
 * written, so the ticks have to be drawn first if the grid is to lie behind the rows.
 */
#include "output/interval_row.hpp"

namespace kexbench::report {

namespace {
constexpr const char* kDot = "#1f5fa8";
}

void draw_interval_row(SvgWriter& svg, const IntervalRow& row,
                       const std::function<double(double)>& x) {
    svg.text_element(
        "text", {{"x", svg_number(row.label_x)}, {"y", svg_number(row.y + 4)}, {"font-size", "12"}},
        row.label);
    // Without a value the row keeps its label and note but shows neither dot nor bar, even if an
    // interval is set.
    if (row.value) {
        if (row.interval)
            svg.element("line", {{"x1", svg_number(x(row.interval->low))},
                                 {"x2", svg_number(x(row.interval->high))},
                                 {"y1", svg_number(row.y)},
                                 {"y2", svg_number(row.y)},
                                 {"stroke", kDot},
                                 {"stroke-width", "3"}});
        // Written after the bar so that the dot lies on top of it.
        svg.element("circle", {{"cx", svg_number(x(*row.value))},
                               {"cy", svg_number(row.y)},
                               {"r", "4"},
                               {"fill", kDot}});
    }
    svg.text_element("text",
                     {{"x", svg_number(row.note_x)},
                      {"y", svg_number(row.y + 4)},
                      {"font-size", "12"},
                      {"fill", "#333333"}},
                     row.note);
}

void draw_axis_ticks(SvgWriter& svg, const AxisTicks& ticks, const std::function<double(double)>& x,
                     double top, double bottom) {
    for (const double tick : ticks.values) {
        svg.element("line", {{"x1", svg_number(x(tick))},
                             {"x2", svg_number(x(tick))},
                             {"y1", svg_number(top)},
                             {"y2", svg_number(bottom)},
                             {"stroke", "#dddddd"}});
        svg.text_element("text",
                         {{"x", svg_number(x(tick))},
                          {"y", svg_number(bottom + 16)},
                          {"font-size", "11"},
                          {"text-anchor", "middle"},
                          {"fill", "#333333"}},
                         tick_label(tick));
    }
}

}  // namespace kexbench::report
