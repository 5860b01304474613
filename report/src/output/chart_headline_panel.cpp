// A sweep's answer, first on its chart as a comparison's verdict is on its: one derivation (b)
// and key generation per party (a) with their intervals, or why they are not to be quoted.
#include <string>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/chart_layout.hpp"
#include "output/chart_panel.hpp"

namespace kexbench::report {
namespace {

using namespace chart_layout;

constexpr double kHeadline = 24;
constexpr double kNoteLine = 16;

bool headline_shown(const ChartData& chart) {
    return !chart.verdict && chart.sides.size() == 1 && chart.sides.front().model.has_value();
}

// "118.2k", "45.53 µs": times carry their own unit, cycles take it once, after the interval.
std::string number_text(const ChartData& chart, double value) {
    return axis_unit(chart.unit) == Unit::time ? format_seconds(value) : format_cycles(value);
}

std::string unit_text(const ChartData& chart) {
    if (axis_unit(chart.unit) == Unit::time) return "";
    return chart.unit == Unit::core_cycles ? " core cycles" : " cycles";
}

// "One derivation (b): 118.2k core cycles (95% interval 117.1k .. 119.3k)".
std::string figure_line(const ChartData& chart, const char* name, double value,
                        const std::optional<Interval>& ci) {
    std::string line = std::string(name) + ": " + number_text(chart, value) + unit_text(chart);
    if (ci) {
        line += " (";  // appended, not concatenated: GCC 12 warns falsely on the latter
        line += confidence_label();
        line += " interval ";
        line += number_text(chart, ci->low);
        line += " .. ";
        line += number_text(chart, ci->high);
        line += ')';
    }
    return line;
}

double headline_height(const ChartData&) { return kHeadline + kNoteLine; }

void draw_headline(SvgWriter& svg, const ChartData& chart, double top) {
    const ChartSide& side = chart.sides.front();
    svg.open("g", {{"class", "panel headline"}});
    std::string headline =
        figure_line(chart, "One derivation (b)", side.model->derivation, side.derivation_ci);
    std::string note = figure_line(chart, "key generation per party (a)",
                                   side.model->key_generation_per_party, side.key_generation_ci);
    if (!side.model_trustworthy) {
        headline = "Cost model NOT TRUSTWORTHY: do not quote a and b";
        note = "b " + number_text(chart, side.model->derivation) + ", a " +
               number_text(chart, side.model->key_generation_per_party) + unit_text(chart) +
               " as fitted; the report says why";
    }
    svg.text_element("text",
                     {{"class", "headline-line"},
                      {"x", svg_number(kLeft)},
                      {"y", svg_number(top + 17)},
                      {"font-size", "16"},
                      {"font-weight", "bold"},
                      {"fill", "#222222"}},
                     headline);
    svg.text_element("text",
                     {{"x", svg_number(kLeft)},
                      {"y", svg_number(top + kHeadline + 12)},
                      {"font-size", "12"},
                      {"fill", "#444444"}},
                     note);
    svg.close();
}

}  // namespace

ChartPanel headline_panel() { return {headline_shown, headline_height, draw_headline}; }

}  // namespace kexbench::report
