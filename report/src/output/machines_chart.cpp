/*
 * Draws the machine table as an SVG chart with one panel per machine and one row per build, all on
 * a single axis of core cycles. A first pass collects and ranks each machine's builds and finds
 * the range of the axis; the answer text and the total height follow from that, since the writer
 * needs its size at the start. Only then are the headings, the grid and the panels written, from
 * top to bottom. The height sum and the drawing loop use the same row and panel constants and have
 * to change together.
 */
#include "output/machines_chart.hpp"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/axis_ticks.hpp"
#include "output/interval_row.hpp"
#include "output/machines_output.hpp"
#include "output/markup_style.hpp"
#include "output/svg_writer.hpp"

namespace kexbench::report {
namespace {

constexpr double kWidth = 960;
constexpr double kTop = 90;  // below the answer and the unit
// The answer in lines of this many characters (15 px bold), each this far below the last.
constexpr std::size_t kAnswerColumns = 100;
constexpr double kAnswerLine = 20;
constexpr double kRow = 24;
constexpr double kPanelHead = 26;  // the machine's name above its rows
constexpr double kPanelGap = 14;
// The plot is 450 px wide. Row labels start left of it at x = 30, and notes start right of it at x
// = 652.
constexpr double kPlotLeft = 190, kPlotRight = 640;

std::string cell_note(const MachineCell& cell) {
    // Without a derivation there is no ratio or time worth showing, so these words stand alone.
    if (!cell.derivation) return "no fit";
    std::string note;
    if (cell.ratio_to_cheapest) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "x%.4f", *cell.ratio_to_cheapest);
        note = buffer;
    }
    if (cell.tied_with_above) note += " (= above)";
    // The comma is needed only after a ratio or a tie mark; a time that comes first goes without
    // it.
    if (cell.seconds_per_derivation)
        note += (note.empty() ? "" : ", ") + format_seconds(*cell.seconds_per_derivation);
    if (!cell.trustworthy) note += ", model not trusted";
    return note;
}

}  // namespace

std::string render_machines_svg(const ReportResult& result) {
    const MachineTable& table = *result.machines;
    // Per machine, its builds in rank order.
    std::vector<std::vector<const MachineBuild*>> panels(table.machines.size());
    double low = 0, high = 0;
    bool any = false;
    for (std::size_t m = 0; m < table.machines.size(); ++m) {
        for (const MachineBuild& build : table.builds) {
            const auto& cell = build.cells[m];
            // A build with no cell for this machine gets no row at all. One whose cell lacks a
            // derivation is still listed, but does not affect the axis.
            if (!cell) continue;
            panels[m].push_back(&build);
            if (!cell->derivation) continue;
            // A figure without an interval counts as a span of zero width, so its dot still falls
            // within the axis.
            const Interval span =
                cell->derivation_ci.value_or(Interval{*cell->derivation, *cell->derivation});
            // The first span replaces the starting zeros, which would otherwise pull the axis down
            // to 0. Spans of 100 to 120 and 90 to 110 give a range of 90 to 120.
            low = any ? std::min(low, span.low) : span.low;
            high = any ? std::max(high, span.high) : span.high;
            any = true;
        }
        // Stable, so builds of equal rank stay in the table's order. The comparison may
        // dereference the cells because only builds that have one for machine m were collected.
        std::stable_sort(panels[m].begin(), panels[m].end(),
                         [m](const MachineBuild* x, const MachineBuild* y) {
                             return x->cells[m]->rank < y->cells[m]->rank;
                         });
    }
    const AxisTicks ticks = nice_ticks(any ? low : 0, any ? high : 1, 5);
    // Linear from the lowest to the highest tick: with ticks from 0 to 100, a value of 50 lands at
    // 190 + 0.5 * 450 = 415.
    const auto x = [&](double value) {
        return kPlotLeft +
               (value - ticks.low) / (ticks.high - ticks.low) * (kPlotRight - kPlotLeft);
    };
    // The answer: each machine's cheapest, as the text report gives it first.
    std::string answer = "Cheapest one derivation (b):";
    for (std::size_t m = 0; m < table.machines.size(); ++m) {
        const bool first = m == 0;
        answer += first ? " " : "; ";
        answer += machine_column(table, m) + " ";
        // The panels are already sorted, so the front build has the best rank. A machine with no
        // builds, or whose front build has no derivation, reads "none".
        const MachineBuild* cheapest = panels[m].empty() ? nullptr : panels[m].front();
        answer += cheapest && cheapest->cells[m]->derivation
                      ? cheapest->label + " " + format_cycles(*cheapest->cells[m]->derivation)
                      : "none";
    }
    // One line per 100 characters or so: many machines would run off the chart's edge.
    std::vector<std::string> answer_lines;
    {
        std::istringstream wrapped_answer(wrapped(answer, kAnswerColumns));
        for (std::string line; std::getline(wrapped_answer, line);) answer_lines.push_back(line);
    }
    // The height of the lines after the first, which moves everything below: three lines push it
    // down by 40 px.
    const double below_answer = kAnswerLine * static_cast<double>(answer_lines.size() - 1);
    const double top = kTop + below_answer;
    // Adds up what the drawing loop will use. One panel of three builds takes 26 + 72 + 14 = 112
    // px, so with a one-line answer the plot ends at 90 + 112 = 202.
    double plot_bottom = top;
    for (const auto& panel : panels)
        plot_bottom += kPanelHead + kRow * static_cast<double>(panel.size()) + kPanelGap;
    // The extra 50 px hold the tick labels, 16 px below the plot, and the axis caption, 36 px
    // below it.
    SvgWriter svg(kWidth, plot_bottom + 50, {{"font-family", "sans-serif"}});
    svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
    for (std::size_t i = 0; i < answer_lines.size(); ++i)
        svg.text_element("text",
                         {{"x", "20"},
                          {"y", svg_number(28 + kAnswerLine * static_cast<double>(i))},
                          {"font-size", "15"},
                          {"font-weight", "bold"}},
                         answer_lines[i]);
    svg.text_element("text",
                     {{"x", "20"},
                      {"y", svg_number(50 + below_answer)},
                      {"font-size", "12"},
                      {"fill", "#555555"}},
                     "one derivation (b) per build in core cycles, one panel per machine, each "
                     "cheapest first; bars: " +
                         confidence_label() + " intervals");
    svg.text_element("text",
                     {{"x", "20"},
                      {"y", svg_number(68 + below_answer)},
                      {"font-size", "12"},
                      {"fill", "#555555"}},
                     "beside: b over that machine's cheapest and the time at its core clock; "
                     "nothing is compared across machines");
    // Drawn before the rows so that bars and dots lie over the grid lines.
    draw_axis_ticks(svg, ticks, x, top - 6, plot_bottom);
    double y = top;
    for (std::size_t m = 0; m < table.machines.size(); ++m) {
        const std::string head =
            machine_column(table, m) +
            (table.machines[m].given_name ? "" : ": " + table.machines[m].name);
        svg.text_element(
            "text",
            {{"x", "20"}, {"y", svg_number(y + 16)}, {"font-size", "13"}, {"font-weight", "bold"}},
            head);
        y += kPanelHead;
        for (std::size_t r = 0; r < panels[m].size(); ++r) {
            const MachineBuild& build = *panels[m][r];
            const MachineCell& cell = *build.cells[m];
            // The half centres the dot in its row: 12 px below the heading for the first build, 36
            // px for the second.
            const double row = y + kRow * (static_cast<double>(r) + 0.5);
            draw_interval_row(
                svg,
                {row, 30, kPlotRight + 12, std::to_string(cell.rank) + ". " + build.label,
                 cell_note(cell), cell.derivation, cell.derivation_ci},
                x);
        }
        y += kRow * static_cast<double>(panels[m].size()) + kPanelGap;
    }
    svg.text_element("text",
                     {{"x", svg_number((kPlotLeft + kPlotRight) / 2)},
                      {"y", svg_number(plot_bottom + 36)},
                      {"font-size", "12"},
                      {"text-anchor", "middle"}},
                     "b, core cycles");
    return svg.finish();
}

}  // namespace kexbench::report
