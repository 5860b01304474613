// One panel of the chart: whether it is drawn for a chart, its height, and how it draws itself
// below a given top. Offers ChartPanel and the panels, in the order a chart stacks them.
#pragma once

#include <vector>

#include "output/chart.hpp"
#include "output/svg_writer.hpp"

namespace kexbench::report {

struct ChartPanel {
    bool (*shown)(const ChartData& chart);
    double (*height)(const ChartData& chart);  // from its top to the end of its axis titles
    void (*draw)(SvgWriter& svg, const ChartData& chart, double top);
};

ChartPanel headline_panel();  // a sweep's answer: b and a with their intervals
ChartPanel verdict_panel();   // a comparison's answer: its verdict, b and the geomean
ChartPanel change_panel();    // a comparison's change per count
ChartPanel cost_panel();      // cost per key operation by party count
ChartPanel trace_panel();     // every run in sweep order
ChartPanel clock_panel();     // the core clock of the trace's runs

// Top to bottom: the answer first, then what it rests on.
std::vector<ChartPanel> chart_panels();

}  // namespace kexbench::report
