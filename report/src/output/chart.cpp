#include "chart.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "axis_ticks.hpp"
#include "number_format.hpp"
#include "svg_writer.hpp"

namespace kexbench::report {
namespace {

constexpr double kWidth = 900;
constexpr double kHeight = 560;
constexpr double kLeft = 84;
constexpr double kRight = 28;
constexpr double kTop = 56;
constexpr double kBottom = 66;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kPlotHeight = kHeight - kTop - kBottom;
constexpr int kModelSamples = 200;
// Longest legend label kept whole; longer folder paths keep their tail.
constexpr std::size_t kMaxLabelBytes = 48;
// Okabe-Ito colours: distinguishable with the common colour-vision deficiencies.
constexpr std::array<const char*, 4> kColours{"#0072B2", "#D55E00", "#009E73", "#CC79A7"};

struct Scale {
    double low;
    double high;
    double pixel_low;
    double pixel_high;
    double operator()(double value) const {
        return pixel_low + (value - low) / (high - low) * (pixel_high - pixel_low);
    }
};

std::string shorten_label(const std::string& label) {
    if (label.size() <= kMaxLabelBytes) return label;
    std::size_t cut = label.size() - (kMaxLabelBytes - 3);
    // Do not split a UTF-8 sequence: skip continuation bytes.
    while (cut < label.size() && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) ++cut;
    return "\xE2\x80\xA6" + label.substr(cut);
}

std::string model_legend(const ChartSeries& series) {
    if (!series.model) return "model: too few party counts to fit";
    return "model: " + format_cycles(series.model->key_generation_per_party) + "\xC2\xB7N + " +
           format_cycles(series.model->derivation) +
           "\xC2\xB7N(N\xE2\x88\x92"
           "1)";
}

struct Domain {
    unsigned min_parties = 1;
    unsigned max_parties = 2;
    double max_cycles = 1;
};

Domain data_domain(const std::vector<ChartSeries>& series) {
    Domain domain;
    bool any = false;
    for (const ChartSeries& s : series) {
        for (const ChartPoint& p : s.points) {
            if (!any) domain.min_parties = domain.max_parties = p.parties, domain.max_cycles = 0;
            any = true;
            domain.min_parties = std::min(domain.min_parties, p.parties);
            domain.max_parties = std::max(domain.max_parties, p.parties);
            domain.max_cycles = std::max({domain.max_cycles, p.p95, p.median});
        }
    }
    for (const ChartSeries& s : series) {
        if (!s.model || s.points.empty()) continue;
        for (const ChartPoint& p : s.points)
            domain.max_cycles = std::max(domain.max_cycles, s.model->predict(p.parties));
    }
    if (!(domain.max_cycles > 0)) domain.max_cycles = 1;
    return domain;
}

void draw_axes(SvgWriter& svg, const Scale& x, const AxisTicks& x_ticks, const Scale& y,
               const AxisTicks& y_ticks) {
    svg.open("g", {{"stroke", "#e3e3e3"}, {"stroke-width", "1"}});
    for (const double tick : y_ticks.values)
        svg.element("line", {{"x1", svg_number(kLeft)},
                             {"x2", svg_number(kLeft + kPlotWidth)},
                             {"y1", svg_number(y(tick))},
                             {"y2", svg_number(y(tick))}});
    svg.close();

    svg.open("g", {{"stroke", "#333333"}, {"stroke-width", "1"}});
    svg.element("line", {{"x1", svg_number(kLeft)},
                         {"x2", svg_number(kLeft)},
                         {"y1", svg_number(kTop)},
                         {"y2", svg_number(kTop + kPlotHeight)}});
    svg.element("line", {{"x1", svg_number(kLeft)},
                         {"x2", svg_number(kLeft + kPlotWidth)},
                         {"y1", svg_number(kTop + kPlotHeight)},
                         {"y2", svg_number(kTop + kPlotHeight)}});
    for (const double tick : x_ticks.values) {
        if (tick < x.low || tick > x.high) continue;
        svg.element("line", {{"x1", svg_number(x(tick))},
                             {"x2", svg_number(x(tick))},
                             {"y1", svg_number(kTop + kPlotHeight)},
                             {"y2", svg_number(kTop + kPlotHeight + 5)}});
    }
    for (const double tick : y_ticks.values)
        svg.element("line", {{"x1", svg_number(kLeft - 5)},
                             {"x2", svg_number(kLeft)},
                             {"y1", svg_number(y(tick))},
                             {"y2", svg_number(y(tick))}});
    svg.close();

    svg.open("g", {{"fill", "#333333"}, {"font-size", "12"}});
    for (const double tick : x_ticks.values) {
        if (tick < x.low || tick > x.high) continue;
        svg.text_element("text",
                         {{"x", svg_number(x(tick))},
                          {"y", svg_number(kTop + kPlotHeight + 20)},
                          {"text-anchor", "middle"}},
                         tick_label(tick));
    }
    for (const double tick : y_ticks.values)
        svg.text_element(
            "text",
            {{"x", svg_number(kLeft - 9)}, {"y", svg_number(y(tick) + 4)}, {"text-anchor", "end"}},
            tick_label(tick));
    svg.close();

    svg.text_element("text",
                     {{"x", svg_number(kLeft + kPlotWidth / 2)},
                      {"y", svg_number(kHeight - 18)},
                      {"text-anchor", "middle"},
                      {"font-size", "14"}},
                     "party count N");
    const std::string y_label_x = svg_number(22);
    const std::string y_label_y = svg_number(kTop + kPlotHeight / 2);
    svg.text_element("text",
                     {{"x", y_label_x},
                      {"y", y_label_y},
                      {"text-anchor", "middle"},
                      {"font-size", "14"},
                      {"transform", "rotate(-90 " + y_label_x + ' ' + y_label_y + ')'}},
                     "cycles per run");
}

void draw_series(SvgWriter& svg, const ChartSeries& series, const char* colour, double x_offset,
                 const Scale& x, const Scale& y) {
    svg.open("g", {{"class", "series"}, {"clip-path", "url(#plot-area)"}});
    if (series.model && !series.points.empty()) {
        const double from = series.points.front().parties;
        const double to = series.points.back().parties;
        std::string points;
        for (int i = 0; i <= kModelSamples; ++i) {
            const double n = from + (to - from) * i / kModelSamples;
            points += svg_number(x(n)) + ',' + svg_number(y(series.model->predict(n))) + ' ';
        }
        points.pop_back();
        svg.element("polyline", {{"points", points},
                                 {"fill", "none"},
                                 {"stroke", colour},
                                 {"stroke-width", "1.5"},
                                 {"stroke-dasharray", "6 4"}});
    }
    svg.open("g", {{"stroke", colour}, {"stroke-width", "1.5"}});
    for (const ChartPoint& p : series.points) {
        const std::string px = svg_number(x(p.parties + x_offset));
        const double left = x(p.parties + x_offset) - 4, right = x(p.parties + x_offset) + 4;
        svg.element(
            "line",
            {{"x1", px}, {"x2", px}, {"y1", svg_number(y(p.p5))}, {"y2", svg_number(y(p.p95))}});
        for (const double cap : {p.p5, p.p95})
            svg.element("line", {{"x1", svg_number(left)},
                                 {"x2", svg_number(right)},
                                 {"y1", svg_number(y(cap))},
                                 {"y2", svg_number(y(cap))}});
    }
    svg.close();
    svg.open("g", {{"fill", colour}, {"stroke", "#ffffff"}, {"stroke-width", "1"}});
    for (const ChartPoint& p : series.points)
        svg.element("circle", {{"cx", svg_number(x(p.parties + x_offset))},
                               {"cy", svg_number(y(p.median))},
                               {"r", "4"}});
    svg.close();
    svg.close();
}

void draw_legend(SvgWriter& svg, const std::vector<ChartSeries>& series) {
    std::vector<std::string> lines;
    for (const ChartSeries& s : series) {
        const std::string prefix = series.size() > 1 ? shorten_label(s.label) + ": " : "";
        lines.push_back(prefix + "median, bar p5\xE2\x80\x93p95");
        lines.push_back(prefix + model_legend(s));
    }
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    constexpr double kLineHeight = 18;
    const double box_x = kLeft + 14, box_y = kTop + 12;
    // About 6.6 px per character at 12 px sans-serif; the box only needs to be roughly right.
    const double box_width = 44 + 6.6 * static_cast<double>(longest);
    const double box_height = 10 + kLineHeight * static_cast<double>(lines.size());
    svg.open("g", {{"class", "legend"}, {"font-size", "12"}});
    svg.element("rect", {{"x", svg_number(box_x)},
                         {"y", svg_number(box_y)},
                         {"width", svg_number(box_width)},
                         {"height", svg_number(box_height)},
                         {"fill", "#ffffff"},
                         {"fill-opacity", "0.9"},
                         {"stroke", "#bbbbbb"}});
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char* colour = kColours[(i / 2) % kColours.size()];
        const double line_y = box_y + 14 + kLineHeight * static_cast<double>(i);
        const double mark_x = box_x + 18;
        if (i % 2 == 0) {
            svg.element("line", {{"x1", svg_number(mark_x)},
                                 {"x2", svg_number(mark_x)},
                                 {"y1", svg_number(line_y - 6)},
                                 {"y2", svg_number(line_y + 6)},
                                 {"stroke", colour},
                                 {"stroke-width", "1.5"}});
            svg.element("circle", {{"cx", svg_number(mark_x)},
                                   {"cy", svg_number(line_y)},
                                   {"r", "4"},
                                   {"fill", colour},
                                   {"stroke", "#ffffff"}});
        } else {
            svg.element("line", {{"x1", svg_number(mark_x - 12)},
                                 {"x2", svg_number(mark_x + 12)},
                                 {"y1", svg_number(line_y)},
                                 {"y2", svg_number(line_y)},
                                 {"stroke", colour},
                                 {"stroke-width", "1.5"},
                                 {"stroke-dasharray", "6 4"}});
        }
        svg.text_element(
            "text",
            {{"x", svg_number(mark_x + 20)}, {"y", svg_number(line_y + 4)}, {"fill", "#222222"}},
            lines[i]);
    }
    svg.close();
}

}  // namespace

ChartSeries chart_series(const SweepReport& report, std::string label) {
    ChartSeries series{std::move(label), {}, std::nullopt};
    if (report.model) series.model = report.model->fit;
    for (const CountSummary& count : report.counts)
        series.points.push_back(
            {count.parties, count.stats.median, count.stats.p5, count.stats.p95});
    return series;
}

std::string render_chart_svg(const std::vector<ChartSeries>& series, std::string_view title) {
    const Domain domain = data_domain(series);
    const AxisTicks x_ticks = nice_ticks(domain.min_parties, domain.max_parties, 10, 1);
    const AxisTicks y_ticks = nice_ticks(0, domain.max_cycles, 6);
    const Scale x{std::min(x_ticks.low, domain.min_parties - 0.5),
                  std::max(x_ticks.high, domain.max_parties + 0.5), kLeft, kLeft + kPlotWidth};
    const Scale y{y_ticks.low, y_ticks.high, kTop + kPlotHeight, kTop};

    SvgWriter svg(kWidth, kHeight, {{"font-family", "DejaVu Sans, Helvetica, Arial, sans-serif"}});
    svg.text_element("title", {}, title);
    svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
    svg.text_element("text",
                     {{"x", svg_number(kLeft)},
                      {"y", "30"},
                      {"font-size", "17"},
                      {"font-weight", "bold"},
                      {"fill", "#222222"}},
                     title);
    draw_axes(svg, x, x_ticks, y, y_ticks);
    // A model with a negative term can dip below zero at small N: keep it inside the plot.
    svg.open("defs");
    svg.open("clipPath", {{"id", "plot-area"}});
    svg.element("rect", {{"x", svg_number(kLeft)},
                         {"y", svg_number(kTop)},
                         {"width", svg_number(kPlotWidth)},
                         {"height", svg_number(kPlotHeight)}});
    svg.close();
    svg.close();
    for (std::size_t i = 0; i < series.size(); ++i) {
        // Side by side, so that the ranges of two series at one party count do not hide each other.
        const double offset =
            series.size() > 1 ? (static_cast<double>(i) - (series.size() - 1) / 2.0) * 0.18 : 0;
        draw_series(svg, series[i], kColours[i % kColours.size()], offset, x, y);
    }
    draw_legend(svg, series);
    return svg.finish();
}

}  // namespace kexbench::report
