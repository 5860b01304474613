// One row of a chart of figures on a shared axis: a label, the figure as a dot with its interval
// as a bar, and a note after the plot; and the axis's ticks. Offers IntervalRow,
// draw_interval_row() and draw_axis_ticks().
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "analysis/log_interval.hpp"
#include "output/axis_ticks.hpp"
#include "output/svg_writer.hpp"

namespace kexbench::report {

struct IntervalRow {
    double y = 0;        // of the dot; the texts' baseline is 4 px below
    double label_x = 0;  // where the label starts
    double note_x = 0;   // where the note starts, right of the plot
    std::string label, note;
    std::optional<double> value;  // no dot without it
    std::optional<Interval> interval;
};

// `x` maps a figure to its position on the axis.
void draw_interval_row(SvgWriter& svg, const IntervalRow& row,
                       const std::function<double(double)>& x);

// A grid line from `top` to `bottom` at each tick, labelled below the bottom.
void draw_axis_ticks(SvgWriter& svg, const AxisTicks& ticks, const std::function<double(double)>& x,
                     double top, double bottom);

}  // namespace kexbench::report
