// A comparison's answer, first on its chart: the verdict in words, then b and the geomean with
// their intervals against 0 on one small axis.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/chart_layout.hpp"
#include "output/chart_panel.hpp"

namespace kexbench::report {
namespace {

using namespace chart_layout;

constexpr double kHeadline = 24;  // the verdict's line
constexpr double kNoteLine = 16;  // each line below it
constexpr double kRow = 20;       // one figure of the strip
constexpr double kStripAxis = 22;
constexpr double kStripLeft = kLeft + 70;  // room for the rows' names
constexpr const char* kVerdictColour = "#222222";

// A percentage with its interval. The bounds are optional here, yet interval_words and the strip
// dereference them untested, so a Figure may reach those two only with both bounds set; deciding
// and strip_figures check this before they build one.
struct Figure {
    std::string name;
    double percent = 0;
    std::optional<double> low, high;
};

// Reads the bounds and nothing else, which is why note_lines can pass a Figure with an empty name
// and percent 0.
std::string interval_words(const Figure& figure) {
    std::string words = "(";  // appended, not concatenated: GCC 12 warns falsely on the latter
    words += confidence_label();
    words += " interval ";
    words += signed_percent(*figure.low);
    words += " .. ";
    words += signed_percent(*figure.high);
    words += ')';
    return words;
}

// "costs 2.1% more in B", "costs the same in B".
std::string cost_words(double percent) {
    // The size is rounded first and the printed text decides, so words and digits cannot disagree:
    // 0.04 prints as 0.0% and reads as the same cost, while -0.06 gives "costs 0.1% less in B".
    char size[32];
    std::snprintf(size, sizeof size, "%.1f%%", std::abs(percent));
    if (std::string(size) == "0.0%") return "costs the same in B";
    return std::string("costs ") + size + (percent > 0 ? " more" : " less") + " in B";
}

// What decides: b when its models are trusted and it has an interval, else the geomean.
std::optional<Figure> deciding(const ChartData& chart) {
    const ChartVerdict& verdict = *chart.verdict;
    // Trust matters here but not in strip_figures: a b that has an interval but untrusted models
    // is still drawn on the strip, while the headline goes to the geomean if that has an interval.
    if (verdict.b_percent && verdict.b_low && verdict.b_high && verdict.models_trustworthy)
        return Figure{"one derivation (b)", *verdict.b_percent, verdict.b_low, verdict.b_high};
    if (chart.geomean && chart.geomean->low && chart.geomean->high)
        return Figure{"the geomean over the counts", chart.geomean->percent, chart.geomean->low,
                      chart.geomean->high};
    return std::nullopt;
}

// The figures on the strip: those with an interval.
std::vector<Figure> strip_figures(const ChartData& chart) {
    std::vector<Figure> figures;
    const ChartVerdict& verdict = *chart.verdict;
    if (verdict.b_percent && verdict.b_low && verdict.b_high)
        figures.push_back({"b", *verdict.b_percent, verdict.b_low, verdict.b_high});
    if (chart.geomean && chart.geomean->low && chart.geomean->high)
        figures.push_back(
            {"geomean", chart.geomean->percent, chart.geomean->low, chart.geomean->high});
    return figures;
}

std::vector<std::string> note_lines(const ChartData& chart) {
    const ChartVerdict& verdict = *chart.verdict;
    std::vector<std::string> lines;
    const std::optional<Figure> decided = deciding(chart);
    // The deciding figure is recognised by its name, so this literal has to stay identical to the
    // one in deciding; if they drift apart, a geomean verdict is taken for one on b and the notes
    // come out wrong.
    const bool by_b = decided && decided->name != "the geomean over the counts";
    if (!verdict.b_percent)
        lines.push_back(
            "one derivation (b): not compared (a side has no fit, or a coefficient "
            "is not positive)");
    else if (!by_b) {
        // b is known but did not decide: the note gives its size, then its interval or the
        // recorded reason for having none, then the warning on trust.
        std::string line = "one derivation (b) " + cost_words(*verdict.b_percent);
        if (verdict.b_low && verdict.b_high)
            line.append(" ").append(interval_words({"", 0, verdict.b_low, verdict.b_high}));
        else if (!verdict.b_no_interval.empty())
            line += " (no interval: " + verdict.b_no_interval + ")";
        if (!verdict.models_trustworthy)
            line += ": NOT TRUSTWORTHY, a side's model does not describe its estimates";
        lines.push_back(line);
    }
    // When the geomean decides it is already in the headline, so it is noted only beside a
    // deciding b.
    if (chart.geomean && by_b) {
        const ChartGeomean& g = *chart.geomean;
        std::string line = "geomean over the counts " + signed_percent(g.percent);
        if (g.low && g.high) line.append(" ").append(interval_words({"", 0, g.low, g.high}));
        lines.push_back(line);
    }
    lines.push_back(verdict.judged);
    return lines;
}

double verdict_height(const ChartData& chart) {
    // Has to add up the same steps that draw_verdict_panel takes, from the same note_lines and
    // strip_figures. Two notes and two rows give 24 + 2 * 16 + 8 + 2 * 20 + 22 = 126; without rows
    // the strip's 8 and 22 go too.
    const std::size_t rows = strip_figures(chart).size();
    return kHeadline + kNoteLine * static_cast<double>(note_lines(chart).size()) +
           (rows > 0 ? 8 + kRow * static_cast<double>(rows) + kStripAxis : 0);
}

void draw_verdict_panel(SvgWriter& svg, const ChartData& chart, double top) {
    svg.open("g", {{"class", "panel verdict"}});
    const std::optional<Figure> decided = deciding(chart);
    std::string headline;
    if (!decided) {
        headline = "Not judged: no interval for b or the geomean";
        if (chart.verdict->b_percent)
            headline += "; b " + signed_percent(*chart.verdict->b_percent);
        else if (chart.geomean)
            headline += "; geomean " + signed_percent(chart.geomean->percent);
    } else {
        // Strict on both sides: a bound of exactly 0 still counts as no change shown. An interval
        // of +0.4 .. +3.8 makes B slower, -3.8 .. -0.4 faster, -0.2 .. +1.1 neither.
        const bool slower = *decided->low > 0, faster = *decided->high < 0;
        headline = std::string(slower   ? "B is slower: "
                               : faster ? "B is faster: "
                                        : "No change shown (~): ") +
                   decided->name + " " + cost_words(decided->percent) + " " +
                   interval_words(*decided);
    }
    svg.text_element("text",
                     {{"class", "verdict-line"},
                      {"x", svg_number(kLeft)},
                      {"y", svg_number(top + 17)},
                      {"font-size", "16"},
                      {"font-weight", "bold"},
                      {"fill", kVerdictColour}},
                     headline);
    double y = top + kHeadline;
    for (const std::string& line : note_lines(chart)) {
        svg.text_element("text",
                         {{"x", svg_number(kLeft)},
                          {"y", svg_number(y + 12)},
                          {"font-size", "12"},
                          {"fill", "#444444"}},
                         line);
        y += kNoteLine;
    }
    const std::vector<Figure> figures = strip_figures(chart);
    if (!figures.empty()) {
        // Starting from 0 keeps the zero line on the axis even when every interval lies to one
        // side of it.
        double low = 0, high = 0;
        for (const Figure& figure : figures) {
            low = std::min({low, *figure.low, figure.percent});
            high = std::max({high, *figure.high, figure.percent});
        }
        // A span under 2 points is widened by 1 at each end, so tiny changes do not fill the
        // strip: -0.2 .. 0.6 becomes -1.2 .. 1.6.
        if (high - low < 2) low -= 1, high += 1;
        const AxisTicks ticks = nice_ticks(low, high, 8);
        const double strip_top = y + 8;
        const double strip_bottom = strip_top + kRow * static_cast<double>(figures.size());
        const Scale x{ticks.low, ticks.high, kStripLeft, kLeft + kPlotWidth};
        svg.open("g", {{"class", "verdict-strip"}, {"font-size", "11"}, {"fill", "#333333"}});
        for (const double tick : ticks.values) {
            svg.element("line", {{"x1", svg_number(x(tick))},
                                 {"x2", svg_number(x(tick))},
                                 {"y1", svg_number(strip_top)},
                                 {"y2", svg_number(strip_bottom)},
                                 {"stroke", tick == 0 ? "#333333" : "#e6e6e6"},
                                 {"stroke-dasharray", tick == 0 ? "3 3" : "none"}});
            char label[32];
            // Zero has its own format because %+g would print it as +0.
            std::snprintf(label, sizeof label, tick == 0 ? "0%%" : "%+g%%", tick);
            svg.text_element("text",
                             {{"x", svg_number(x(tick))},
                              {"y", svg_number(strip_bottom + 14)},
                              {"text-anchor", "middle"}},
                             label);
        }
        // The middle of the first row; each figure's line and circle centre on row_y, which moves
        // down by kRow.
        double row_y = strip_top + kRow / 2;
        for (const Figure& figure : figures) {
            svg.text_element("text", {{"x", svg_number(kLeft)}, {"y", svg_number(row_y + 4)}},
                             figure.name);
            // The same strict test as the headline's, so the deciding figure is dark exactly when
            // the headline says slower or faster.
            const bool changed = *figure.low > 0 || *figure.high < 0;
            const std::string colour = changed ? "#222222" : "#9A9A9A";
            svg.element("line", {{"x1", svg_number(x(*figure.low))},
                                 {"x2", svg_number(x(*figure.high))},
                                 {"y1", svg_number(row_y)},
                                 {"y2", svg_number(row_y)},
                                 {"stroke", colour},
                                 {"stroke-width", "3.5"}});
            // Drawn after the line because SVG paints later elements on top; the white rim then
            // sets the circle off from its interval.
            svg.element("circle", {{"cx", svg_number(x(figure.percent))},
                                   {"cy", svg_number(row_y)},
                                   {"r", "4"},
                                   {"fill", colour},
                                   {"stroke", "#ffffff"}});
            row_y += kRow;
        }
        svg.close();
    }
    svg.close();
}

}  // namespace

ChartPanel verdict_panel() {
    // The test for a verdict guards the other two functions, which dereference chart.verdict
    // without checking.
    return {[](const ChartData& chart) { return chart.verdict.has_value(); }, verdict_height,
            draw_verdict_panel};
}

}  // namespace kexbench::report
