#include "output/chart.hpp"

#include <algorithm>

#include "output/chart_layout.hpp"
#include "output/chart_panel.hpp"
#include "output/svg_writer.hpp"

namespace kexbench::report {
namespace {

using namespace chart_layout;

// The title and one line per side: its colour and what it measured.
double draw_header(SvgWriter& svg, const ChartData& chart) {
    svg.text_element("text",
                     {{"x", svg_number(kLeft)},
                      {"y", "28"},
                      {"font-size", "17"},
                      {"font-weight", "bold"},
                      {"fill", "#222222"}},
                     chart.title);
    double y = 50;
    svg.open("g", {{"class", "legend"}, {"font-size", "12"}, {"fill", "#222222"}});
    for (std::size_t s = 0; s < chart.sides.size(); ++s, y += kLegendLine) {
        svg.element("rect", {{"x", svg_number(kLeft)},
                             {"y", svg_number(y - 9)},
                             {"width", "12"},
                             {"height", "10"},
                             {"fill", colour(s)}});
        svg.text_element("text", {{"x", svg_number(kLeft + 18)}, {"y", svg_number(y)}},
                         shorten_label(chart.sides[s].label));
    }
    svg.close();
    return y - kLegendLine + kPanelGap;
}

double header_height(const ChartData& chart) {
    return std::max(50 + kLegendLine * (static_cast<double>(chart.sides.size()) - 1) + kPanelGap,
                    50.0);
}

}  // namespace

std::vector<ChartPanel> chart_panels() {
    return {headline_panel(), verdict_panel(), change_panel(),
            cost_panel(),     trace_panel(),   clock_panel()};
}

std::string render_chart_svg(const ChartData& chart) {
    std::vector<ChartPanel> panels;
    double height = header_height(chart);
    for (const ChartPanel& panel : chart_panels())
        if (panel.shown(chart)) {
            panels.push_back(panel);
            height += panel.height(chart) + kPanelGap;
        }

    SvgWriter svg(kWidth, height, {{"font-family", "DejaVu Sans, Helvetica, Arial, sans-serif"}});
    svg.text_element("title", {}, chart.title);
    svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
    draw_header(svg, chart);
    double y = header_height(chart);
    for (const ChartPanel& panel : panels) {
        panel.draw(svg, chart, y);
        y += panel.height(chart) + kPanelGap;
    }
    return svg.finish();
}

}  // namespace kexbench::report
