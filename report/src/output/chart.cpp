#include "chart.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>

#include "axis_ticks.hpp"
#include "number_format.hpp"
#include "svg_writer.hpp"

namespace kexbench::report {
namespace {

constexpr double kWidth = 960;
constexpr double kLeft = 84;
constexpr double kRight = 28;
constexpr double kPlotWidth = kWidth - kLeft - kRight;
constexpr double kLegendLine = 18;
constexpr double kPanelGap = 18;
constexpr double kPanelTitle = 40;  // from a panel's top to its plot area: title and key
constexpr double kPanelAxis = 48;   // below the plot area: tick labels and the axis title
constexpr double kCostPlotHeight = 250;
constexpr double kTracePlotHeight = 210;
constexpr double kChangePlotHeight = 190;
constexpr double kClockPlotHeight = 120;
// A block of the trace is shaded as contended when more than this share of its runs were.
constexpr double kContendedShare = 0.5;
// Okabe-Ito orange, which no side uses: the contended runs in the trace and clock panels.
constexpr const char* kContendedColour = "#E69F00";
constexpr int kModelSamples = 120;
// Longest legend label kept whole; longer ones keep their tail, where the folder name is.
constexpr std::size_t kMaxLabelBytes = 110;
// Okabe-Ito colours: distinguishable with the common colour-vision deficiencies.
constexpr std::array<const char*, 4> kColours{"#0072B2", "#D55E00", "#009E73", "#CC79A7"};

const char* colour(std::size_t side) { return kColours[side % kColours.size()]; }

// The sweeps of a set in the run trace: the side's colour from full to light, with a dash
// pattern each, so that they stay apart in grey print too.
constexpr std::array<const char*, 4> kSweepDashes{"", "7 3", "2 2", "9 3 2 3"};
constexpr double kTraceKeyHeight = 16;  // the key row of a set's sweeps, below the note

std::string sweep_colour(std::size_t side, std::size_t sweep, std::size_t sweeps) {
    const std::string base = colour(side);
    const double towards_white = sweeps > 1 ? 0.6 * static_cast<double>(sweep) / (sweeps - 1) : 0;
    char out[8] = "#";
    for (int channel = 0; channel < 3; ++channel) {
        const int value = std::stoi(base.substr(1 + 2 * channel, 2), nullptr, 16);
        const int mixed = static_cast<int>(std::lround(value + (255 - value) * towards_white));
        std::snprintf(out + 1 + 2 * channel, 3, "%02X", mixed);
    }
    return out;
}

bool any_set(const ChartData& chart) {
    for (const ChartSide& side : chart.sides)
        if (side.traces.size() > 1) return true;
    return false;
}

std::string side_name(const ChartData& chart, std::size_t side) {
    return chart.sides.size() > 1 ? std::string(side % 2 == 0 ? "A" : "B") : "";
}

// "42 s", "4 min 57 s", "1 h 3 min".
std::string duration_text(double seconds) {
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

// How long the sweeps ran, per side, from their contexts: the trace's time scale.
std::string durations_note(const ChartData& chart) {
    std::string note;
    for (std::size_t s = 0; s < chart.sides.size(); ++s) {
        std::optional<double> shortest, longest;
        for (const auto& seconds : chart.sides[s].sweep_seconds) {
            if (!seconds) continue;
            shortest = shortest ? std::min(*shortest, *seconds) : *seconds;
            longest = longest ? std::max(*longest, *seconds) : *seconds;
        }
        if (!shortest) continue;
        std::string text = duration_text(*shortest);
        if (duration_text(*longest) != text) text += " .. " + duration_text(*longest);
        const std::string name = side_name(chart, s);
        note += (note.empty() ? "" : ", ") + (name.empty() ? "" : name + " ") + text;
    }
    if (note.empty()) return "";
    return "; a sweep took " + note;
}

struct Scale {
    double low;
    double high;
    double pixel_low;
    double pixel_high;
    double operator()(double value) const {
        return pixel_low + (value - low) / (high - low) * (pixel_high - pixel_low);
    }
};

// A plot area: its pixel box and the scales of its axes.
struct Plot {
    double top;
    double height;
    Scale x;
    Scale y;
    double bottom() const { return top + height; }
};

// Seconds are shown in the unit that keeps the axis figures short.
struct ValueUnit {
    double factor = 1;  // chart value -> axis figure
    std::string name;   // "cycles", "µs", ...
};

ValueUnit value_unit(ChartUnit unit, double largest) {
    if (unit == ChartUnit::cycles) return {1, "cycles"};
    if (unit == ChartUnit::core_cycles) return {1, "core cycles"};
    if (largest >= 1e-3) return {1e3, "ms"};
    if (largest >= 1e-6) return {1e6, "\xC2\xB5s"};
    return {1e9, "ns"};
}

std::string shorten_label(const std::string& label) {
    if (label.size() <= kMaxLabelBytes) return label;
    std::size_t cut = label.size() - (kMaxLabelBytes - 3);
    // Do not split a UTF-8 sequence: skip continuation bytes.
    while (cut < label.size() && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) ++cut;
    return "\xE2\x80\xA6" + label.substr(cut);
}

Scale party_scale(const ChartData& chart) {
    unsigned low = 0, high = 0;
    bool any = false;
    auto widen = [&](unsigned parties) {
        low = any ? std::min(low, parties) : parties;
        high = any ? std::max(high, parties) : parties;
        any = true;
    };
    for (const ChartSide& side : chart.sides)
        for (const ChartRange& range : side.per_operation) widen(range.parties);
    if (chart.changes)
        for (const ChartChange& change : *chart.changes) widen(change.parties);
    if (!any) low = 3, high = 20;
    return {low - 0.6, high + 0.6, kLeft, kLeft + kPlotWidth};
}

void draw_panel_title(SvgWriter& svg, double top, const std::string& title,
                      const std::string& note) {
    svg.text_element("text",
                     {{"x", svg_number(kLeft)},
                      {"y", svg_number(top + 16)},
                      {"font-size", "14"},
                      {"font-weight", "bold"},
                      {"fill", "#222222"}},
                     title);
    if (!note.empty())
        svg.text_element("text",
                         {{"x", svg_number(kLeft)},
                          {"y", svg_number(top + 32)},
                          {"font-size", "11"},
                          {"fill", "#555555"}},
                         note);
}

void draw_clip(SvgWriter& svg, const std::string& id, const Plot& plot) {
    svg.open("defs");
    svg.open("clipPath", {{"id", id}});
    svg.element("rect", {{"x", svg_number(kLeft)},
                         {"y", svg_number(plot.top)},
                         {"width", svg_number(kPlotWidth)},
                         {"height", svg_number(plot.height)}});
    svg.close();
    svg.close();
}

// Grid, frame, ticks and the axis titles of one plot area.
void draw_axes(SvgWriter& svg, const Plot& plot, const AxisTicks& x_ticks,
               const std::function<std::string(double)>& x_label, const AxisTicks& y_ticks,
               const std::function<std::string(double)>& y_label, const std::string& x_title,
               const std::string& y_title) {
    svg.open("g", {{"stroke", "#e6e6e6"}, {"stroke-width", "1"}});
    for (const double tick : y_ticks.values)
        svg.element("line", {{"x1", svg_number(kLeft)},
                             {"x2", svg_number(kLeft + kPlotWidth)},
                             {"y1", svg_number(plot.y(tick))},
                             {"y2", svg_number(plot.y(tick))}});
    svg.close();
    svg.element("rect", {{"x", svg_number(kLeft)},
                         {"y", svg_number(plot.top)},
                         {"width", svg_number(kPlotWidth)},
                         {"height", svg_number(plot.height)},
                         {"fill", "none"},
                         {"stroke", "#333333"}});
    svg.open("g", {{"fill", "#333333"}, {"font-size", "11"}});
    for (const double tick : x_ticks.values) {
        if (tick < plot.x.low || tick > plot.x.high) continue;
        svg.element("line", {{"x1", svg_number(plot.x(tick))},
                             {"x2", svg_number(plot.x(tick))},
                             {"y1", svg_number(plot.bottom())},
                             {"y2", svg_number(plot.bottom() + 4)},
                             {"stroke", "#333333"}});
        svg.text_element("text",
                         {{"x", svg_number(plot.x(tick))},
                          {"y", svg_number(plot.bottom() + 17)},
                          {"text-anchor", "middle"}},
                         x_label(tick));
    }
    for (const double tick : y_ticks.values)
        svg.text_element("text",
                         {{"x", svg_number(kLeft - 7)},
                          {"y", svg_number(plot.y(tick) + 4)},
                          {"text-anchor", "end"}},
                         y_label(tick));
    svg.close();
    svg.text_element("text",
                     {{"x", svg_number(kLeft + kPlotWidth / 2)},
                      {"y", svg_number(plot.bottom() + 36)},
                      {"text-anchor", "middle"},
                      {"font-size", "12"}},
                     x_title);
    const std::string label_x = svg_number(20);
    const std::string label_y = svg_number(plot.top + plot.height / 2);
    svg.text_element("text",
                     {{"x", label_x},
                      {"y", label_y},
                      {"text-anchor", "middle"},
                      {"font-size", "12"},
                      {"transform", "rotate(-90 " + label_x + ' ' + label_y + ')'}},
                     y_title);
}

double side_offset(std::size_t side, std::size_t sides) {
    // Side by side, so that the ranges of two series at one party count do not hide each other.
    return sides > 1 ? (static_cast<double>(side) - (sides - 1) / 2.0) * 0.2 : 0;
}

// A vertical bar with caps, in the group's stroke unless `stroke` names one.
void draw_range(SvgWriter& svg, double x, double y_low, double y_high,
                const std::string& stroke = "") {
    const std::string px = svg_number(x);
    const auto line = [&](double x1, double x2, double y1, double y2) {
        SvgWriter::Attributes attributes{{"x1", svg_number(x1)},
                                         {"x2", svg_number(x2)},
                                         {"y1", svg_number(y1)},
                                         {"y2", svg_number(y2)}};
        if (!stroke.empty()) attributes.emplace_back("stroke", stroke);
        svg.element("line", attributes);
    };
    line(x, x, y_low, y_high);
    for (const double cap : {y_low, y_high}) line(x - 4, x + 4, cap, cap);
}

double draw_cost_panel(SvgWriter& svg, const ChartData& chart, double top) {
    double largest = 0;
    for (const ChartSide& side : chart.sides)
        for (const ChartRange& range : side.per_operation)
            largest = std::max({largest, range.high, range.centre});
    const ValueUnit unit = value_unit(chart.unit, largest);
    const AxisTicks y_ticks = nice_ticks(0, largest > 0 ? largest * unit.factor : 1, 5);
    const Scale x = party_scale(chart);
    const Plot plot{
        top + kPanelTitle, kCostPlotHeight, x,
        Scale{y_ticks.low, y_ticks.high, top + kPanelTitle + kCostPlotHeight, top + kPanelTitle}};

    svg.open("g", {{"class", "panel cost-per-operation"}});
    bool runs_spread = false, sweeps_spread = false, untrusted = false;
    for (const ChartSide& side : chart.sides) {
        (side.spread_over_sweeps ? sweeps_spread : runs_spread) = true;
        untrusted = untrusted || (side.model && !side.model_trustworthy);
    }
    // What the thin bar spans, said per side when the sides differ.
    std::string spread = "thin bar: ";
    const std::string runs = "p5\xE2\x80\x93p95 of the runs",
                      sweeps = "the range of the sweeps' estimates";
    if (runs_spread && sweeps_spread) {
        for (std::size_t s = 0; s < chart.sides.size(); ++s)
            spread += std::string(s > 0 ? ", " : "") +
                      (chart.sides[s].spread_over_sweeps ? sweeps : runs) + " (" +
                      side_name(chart, s) + ")";
    } else {
        spread += sweeps_spread ? sweeps : runs;
    }
    draw_panel_title(svg, top, "Cost per key operation (per run / N\xC2\xB2) by party count",
                     "dot: the estimate, thick bar: its " + confidence_label() + " interval, " +
                         spread + "; dashed: the fitted model");
    if (untrusted) {
        // Above the plot, where no bar can hide it.
        std::string whose = "model";
        std::size_t distrusted = 0;
        if (chart.sides.size() > 1) {
            whose.clear();
            for (std::size_t s = 0; s < chart.sides.size(); ++s)
                if (chart.sides[s].model && !chart.sides[s].model_trustworthy)
                    whose += (distrusted++ > 0 ? " and " : "") + side_name(chart, s) + "'s";
            whose += distrusted > 1 ? " models" : " model";
        }
        svg.text_element("text",
                         {{"class", "distrusted"},
                          {"x", svg_number(kLeft + kPlotWidth)},
                          {"y", svg_number(top + 16)},
                          {"text-anchor", "end"},
                          {"font-size", "12"},
                          {"font-weight", "bold"},
                          {"fill", "#A0302A"}},
                         whose + " NOT TRUSTWORTHY (dotted grey)");
    }
    const AxisTicks x_ticks = nice_ticks(x.low, x.high, 18, 1);
    draw_axes(
        svg, plot, x_ticks, [](double v) { return tick_label(v); }, y_ticks,
        [](double v) { return tick_label(v); }, "party count N", unit.name + " per key operation");
    draw_clip(svg, "cost-plot", plot);
    auto y = [&](double value) { return plot.y(value * unit.factor); };
    for (std::size_t s = 0; s < chart.sides.size(); ++s) {
        const ChartSide& side = chart.sides[s];
        const double offset = side_offset(s, chart.sides.size());
        svg.open("g", {{"class", "series"}, {"clip-path", "url(#cost-plot)"}});
        if (side.model && !side.per_operation.empty()) {
            const double from = side.per_operation.front().parties;
            const double to = side.per_operation.back().parties;
            std::string points;
            for (int i = 0; i <= kModelSamples; ++i) {
                const double n = from + (to - from) * i / kModelSamples;
                points +=
                    svg_number(x(n)) + ',' + svg_number(y(side.model->predict(n) / (n * n))) + ' ';
            }
            points.pop_back();
            // A model the report marks NOT TRUSTWORTHY must not pass for the fitted line.
            const bool trusted = side.model_trustworthy;
            svg.element("polyline", {{"points", points},
                                     {"fill", "none"},
                                     {"stroke", trusted ? colour(s) : "#8A8A8A"},
                                     {"stroke-width", trusted ? "1.5" : "1.2"},
                                     {"stroke-dasharray", trusted ? "6 4" : "1.5 3"}});
        }
        svg.open("g", {{"class", "spread"},
                       {"stroke", colour(s)},
                       {"stroke-width", "1"},
                       {"stroke-opacity", "0.6"}});
        for (const ChartRange& range : side.per_operation)
            draw_range(svg, x(range.parties + offset), y(range.low), y(range.high));
        svg.close();
        svg.open("g", {{"class", "interval"}, {"stroke", colour(s)}, {"stroke-width", "3.5"}});
        for (const ChartRange& range : side.per_operation) {
            if (!range.ci_low || !range.ci_high) continue;
            const std::string px = svg_number(x(range.parties + offset));
            svg.element("line", {{"x1", px},
                                 {"x2", px},
                                 {"y1", svg_number(y(*range.ci_low))},
                                 {"y2", svg_number(y(*range.ci_high))}});
        }
        svg.close();
        svg.open("g", {{"fill", colour(s)}, {"stroke", "#ffffff"}, {"stroke-width", "1"}});
        for (const ChartRange& range : side.per_operation)
            svg.element("circle", {{"cx", svg_number(x(range.parties + offset))},
                                   {"cy", svg_number(y(range.centre))},
                                   {"r", "4"}});
        svg.close();
        svg.close();
    }
    svg.close();
    return plot.bottom() + kPanelAxis;
}

std::string trace_points(const RunTrace& trace, double scale, bool minimum, const Plot& plot,
                         const ValueUnit& unit) {
    std::string points;
    for (const TraceBlock& block : trace.blocks) {
        const double middle = static_cast<double>(block.first_run) + block.runs / 2.0;
        const double value = (minimum ? block.min : block.median) * scale * unit.factor;
        points += svg_number(plot.x(middle)) + ',' + svg_number(plot.y(value)) + ' ';
    }
    if (!points.empty()) points.pop_back();
    return points;
}

bool has_clock(const ChartData& chart) {
    for (const ChartSide& side : chart.sides)
        for (const RunTrace& trace : side.traces)
            for (const TraceBlock& block : trace.blocks)
                if (block.core_hz) return true;
    return false;
}

bool has_contention(const ChartData& chart) {
    for (const ChartSide& side : chart.sides)
        for (const RunTrace& trace : side.traces)
            for (const TraceBlock& block : trace.blocks)
                if (block.contended > kContendedShare) return true;
    return false;
}

// Behind a panel's lines: each trace's contended blocks, shaded; overlapping sweeps shade darker.
void draw_contended(SvgWriter& svg, const ChartData& chart, const Plot& plot,
                    const std::string& clip) {
    svg.open("g", {{"class", "contended"},
                   {"clip-path", "url(#" + clip + ")"},
                   {"fill", kContendedColour},
                   {"fill-opacity", "0.3"}});
    for (const ChartSide& side : chart.sides)
        for (const RunTrace& trace : side.traces)
            for (std::size_t b = 0; b < trace.blocks.size();) {
                if (trace.blocks[b].contended <= kContendedShare) {
                    ++b;
                    continue;
                }
                // Neighbouring contended blocks as one stretch, so that no seams show.
                const std::size_t first = trace.blocks[b].first_run;
                std::size_t end = first;
                for (; b < trace.blocks.size() && trace.blocks[b].contended > kContendedShare; ++b)
                    end = trace.blocks[b].first_run + trace.blocks[b].runs;
                const double x0 = plot.x(static_cast<double>(first));
                svg.element("rect", {{"x", svg_number(x0)},
                                     {"y", svg_number(plot.top)},
                                     {"width", svg_number(plot.x(static_cast<double>(end)) - x0)},
                                     {"height", svg_number(plot.height)}});
            }
    svg.close();
}

double draw_trace_panel(SvgWriter& svg, const ChartData& chart, double top) {
    std::size_t total_runs = 0;
    double largest = 0;
    const RunTrace* marked = nullptr;  // whose count boundaries are drawn: the longest trace
    for (const ChartSide& side : chart.sides)
        for (const RunTrace& trace : side.traces) {
            if (!marked || trace.total_runs > marked->total_runs) marked = &trace;
            total_runs = std::max(total_runs, trace.total_runs);
            // Block medians bound the scale; a block's few slowest runs would squash the rest.
            for (const TraceBlock& block : trace.blocks)
                largest = std::max(largest, block.median * side.trace_scale);
        }
    const ValueUnit unit = value_unit(chart.unit, largest);
    const AxisTicks y_ticks = nice_ticks(0, largest > 0 ? largest * unit.factor * 1.1 : 1, 4);
    const AxisTicks x_ticks =
        nice_ticks(0, static_cast<double>(std::max<std::size_t>(total_runs, 1)), 9);
    const bool sets = any_set(chart);
    const double title = kPanelTitle + (sets ? kTraceKeyHeight : 0);
    const Plot plot{top + title, kTracePlotHeight,
                    Scale{0, x_ticks.high, kLeft, kLeft + kPlotWidth},
                    Scale{y_ticks.low, y_ticks.high, top + title + kTracePlotHeight, top + title}};

    svg.open("g", {{"class", "panel run-trace"}});
    draw_panel_title(
        svg, top,
        chart.estimates_through_reference
            ? "Every run in sweep order: cost per key operation, by the core clock alone"
            : "Every run in sweep order: cost per key operation",
        "per block of " + std::to_string(kTraceBlockRuns) + " runs; " +
            (sets ? "the median, one line per sweep (key below)" : "solid: median, thin: minimum") +
            "; grey lines: party counts" +
            (has_contention(chart) ? "; orange: contended runs" : "") +
            // A set's key has room for the durations; the subtitle then would not.
            (sets ? "" : durations_note(chart)));
    if (sets) {
        // The key: each sweep's line as drawn, and its name.
        svg.open("g", {{"class", "sweep-key"}, {"font-size", "11"}, {"fill", "#333333"}});
        double key_x = kLeft;
        const double key_y = top + kPanelTitle + 8;
        for (std::size_t s = 0; s < chart.sides.size(); ++s) {
            const ChartSide& side = chart.sides[s];
            for (std::size_t i = 0; i < side.traces.size(); ++i) {
                std::string name =
                    i < side.sweep_names.size() ? side.sweep_names[i] : std::to_string(i + 1);
                name = chart.sides.size() > 1 ? side_name(chart, s) + "/" + name : "sweep " + name;
                const double width = 30 + 6.5 * static_cast<double>(name.size()) + 12;
                if (key_x + width > kLeft + kPlotWidth) break;
                SvgWriter::Attributes swatch{{"x1", svg_number(key_x)},
                                             {"x2", svg_number(key_x + 24)},
                                             {"y1", svg_number(key_y - 4)},
                                             {"y2", svg_number(key_y - 4)},
                                             {"stroke", sweep_colour(s, i, side.traces.size())},
                                             {"stroke-width", "2"}};
                const char* dash = kSweepDashes[i % kSweepDashes.size()];
                if (*dash) swatch.emplace_back("stroke-dasharray", dash);
                svg.element("line", swatch);
                svg.text_element("text", {{"x", svg_number(key_x + 29)}, {"y", svg_number(key_y)}},
                                 name);
                key_x += width;
            }
        }
        const std::string durations = durations_note(chart);
        if (!durations.empty())
            svg.text_element("text", {{"x", svg_number(key_x + 6)}, {"y", svg_number(key_y)}},
                             durations.substr(2));  // without the subtitle's "; "
        svg.close();
    }
    draw_axes(
        svg, plot, x_ticks, [](double v) { return tick_label(v); }, y_ticks,
        [](double v) { return tick_label(v); }, "run index in the sweep (N = 3 first)",
        unit.name + " per key operation");
    draw_clip(svg, "trace-plot", plot);
    draw_contended(svg, chart, plot, "trace-plot");
    if (marked) {
        svg.open("g", {{"class", "count-boundaries"}, {"font-size", "10"}, {"fill", "#555555"}});
        for (const TraceBoundary& boundary : marked->boundaries) {
            const double bx = plot.x(static_cast<double>(boundary.first_run));
            svg.element("line", {{"x1", svg_number(bx)},
                                 {"x2", svg_number(bx)},
                                 {"y1", svg_number(plot.top)},
                                 {"y2", svg_number(plot.bottom())},
                                 {"stroke", "#b0b0b0"},
                                 {"stroke-width", "1"}});
            svg.text_element("text", {{"x", svg_number(bx + 2)}, {"y", svg_number(plot.top + 11)}},
                             std::to_string(boundary.parties));
        }
        svg.close();
    }
    for (std::size_t s = 0; s < chart.sides.size(); ++s) {
        const ChartSide& side = chart.sides[s];
        // Several sweeps of one side: medians only, lighter, so that they stay apart.
        const bool one_sweep = side.traces.size() == 1;
        svg.open("g", {{"class", "series"},
                       {"clip-path", "url(#trace-plot)"},
                       {"fill", "none"},
                       {"stroke", colour(s)}});
        for (std::size_t i = 0; i < side.traces.size(); ++i) {
            const RunTrace& trace = side.traces[i];
            if (one_sweep) {
                svg.element("polyline",
                            {{"points", trace_points(trace, side.trace_scale, true, plot, unit)},
                             {"stroke-width", "0.8"},
                             {"stroke-opacity", "0.55"}});
                svg.element("polyline",
                            {{"points", trace_points(trace, side.trace_scale, false, plot, unit)},
                             {"stroke-width", "1.2"},
                             {"stroke-opacity", "0.95"}});
                continue;
            }
            SvgWriter::Attributes line{
                {"points", trace_points(trace, side.trace_scale, false, plot, unit)},
                {"stroke", sweep_colour(s, i, side.traces.size())},
                {"stroke-width", "1.3"},
                {"stroke-opacity", "0.85"}};
            const char* dash = kSweepDashes[i % kSweepDashes.size()];
            if (*dash) line.emplace_back("stroke-dasharray", dash);
            svg.element("polyline", line);
        }
        svg.close();
    }
    svg.close();
    return plot.bottom() + kPanelAxis;
}

// The core clock of every block of runs, on the trace's run axis, with the contended runs shaded:
// a slow stretch of the trace reads as a low clock (counter ticks), a shared core (contended),
// or neither.
double draw_clock_panel(SvgWriter& svg, const ChartData& chart, double top) {
    std::size_t total_runs = 0;
    double low = 0, high = 0;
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
    if (high - low < 0.2) low = middle - 0.1, high = middle + 0.1;
    const AxisTicks y_ticks = nice_ticks(low, high, 4);
    const AxisTicks x_ticks =
        nice_ticks(0, static_cast<double>(std::max<std::size_t>(total_runs, 1)), 9);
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
    draw_clip(svg, "clock-plot", plot);
    draw_contended(svg, chart, plot, "clock-plot");
    for (std::size_t s = 0; s < chart.sides.size(); ++s) {
        const ChartSide& side = chart.sides[s];
        svg.open("g", {{"class", "series"},
                       {"clip-path", "url(#clock-plot)"},
                       {"fill", "none"},
                       {"stroke", colour(s)},
                       {"stroke-width", "1.2"},
                       {"stroke-opacity", side.traces.size() == 1 ? "0.95" : "0.6"}});
        for (const RunTrace& trace : side.traces) {
            std::string points;
            for (const TraceBlock& block : trace.blocks) {
                if (!block.core_hz) continue;
                const double middle_run = static_cast<double>(block.first_run) + block.runs / 2.0;
                points += svg_number(plot.x(middle_run)) + ',' +
                          svg_number(plot.y(*block.core_hz / 1e9)) + ' ';
            }
            if (points.empty()) continue;
            points.pop_back();
            svg.element("polyline", {{"points", points}});
        }
        svg.close();
    }
    svg.close();
    return plot.bottom() + kPanelAxis;
}

std::string signed_percent(double percent) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%+.1f%%", percent);
    return buffer;
}

// The geomean's band (its interval) and line across the counts it covers, and a label saying
// what it is, in the panel's title line where no count's bar can lie under it.
void draw_geomean(SvgWriter& svg, const Plot& plot, const ChartGeomean& geomean,
                  const std::vector<ChartChange>& changes) {
    constexpr const char* kGeomeanColour = "#7B3294";
    svg.open("g", {{"class", "geomean"}});
    double from = kLeft, to = kLeft + kPlotWidth;
    bool partial = false;
    if (!geomean.counts.empty()) {
        from = std::max(kLeft, plot.x(geomean.counts.front() - 0.5));
        to = std::min(kLeft + kPlotWidth, plot.x(geomean.counts.back() + 0.5));
        for (const ChartChange& change : changes)
            partial = partial || !std::binary_search(geomean.counts.begin(), geomean.counts.end(),
                                                     change.parties);
    }
    const std::string over = partial ? " of N = " + format_count_list(geomean.counts) : "";
    std::string label = "geomean" + over + ' ' + signed_percent(geomean.percent);
    if (geomean.low && geomean.high) {
        const double band_top = plot.y(*geomean.high), band_bottom = plot.y(*geomean.low);
        svg.element("rect", {{"x", svg_number(from)},
                             {"y", svg_number(band_top)},
                             {"width", svg_number(to - from)},
                             {"height", svg_number(band_bottom - band_top)},
                             {"fill", kGeomeanColour},
                             {"fill-opacity", "0.12"}});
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

double draw_change_panel(SvgWriter& svg, const ChartData& chart, double top) {
    const std::vector<ChartChange>& changes = *chart.changes;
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
    if (high - low < 2) low -= 1, high += 1;  // a flat result still gets a readable scale
    const AxisTicks y_ticks = nice_ticks(low, high, 4);
    const Scale x = party_scale(chart);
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
    if (chart.geomean) draw_geomean(svg, plot, *chart.geomean, changes);
    // Black when the interval excludes 0 (the count changed), grey when it contains 0 ("~"),
    // hollow when there is no interval: the verdict reads from the colour alone.
    constexpr const char* kChanged = "#222222";
    constexpr const char* kUnchanged = "#9A9A9A";
    const auto colour_of = [&](const ChartChange& change) {
        return *change.low > 0 || *change.high < 0 ? kChanged : kUnchanged;
    };
    svg.open("g", {{"class", "series"}, {"stroke", kChanged}, {"stroke-width", "1.5"}});
    for (const ChartChange& change : changes)
        if (change.low && change.high)
            draw_range(svg, x(change.parties), plot.y(*change.low), plot.y(*change.high),
                       colour_of(change));
    for (const ChartChange& change : changes) {
        const bool judged = change.low && change.high;
        const std::string colour = judged ? colour_of(change) : kChanged;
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

}  // namespace

std::string render_chart_svg(const ChartData& chart) {
    const auto panel = [](double plot_height) {
        return kPanelTitle + plot_height + kPanelAxis + kPanelGap;
    };
    const double header =
        50 + kLegendLine * (static_cast<double>(chart.sides.size()) - 1) + kPanelGap;
    const bool clock = has_clock(chart);
    const double height = std::max(header, 50.0) + panel(kCostPlotHeight) +
                          panel(kTracePlotHeight) + (any_set(chart) ? kTraceKeyHeight : 0) +
                          (clock ? panel(kClockPlotHeight) : 0) +
                          (chart.changes ? panel(kChangePlotHeight) : 0);

    SvgWriter svg(kWidth, height, {{"font-family", "DejaVu Sans, Helvetica, Arial, sans-serif"}});
    svg.text_element("title", {}, chart.title);
    svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
    double y = std::max(draw_header(svg, chart), 50.0);
    y = draw_cost_panel(svg, chart, y) + kPanelGap;
    y = draw_trace_panel(svg, chart, y) + kPanelGap;
    if (clock) y = draw_clock_panel(svg, chart, y) + kPanelGap;
    if (chart.changes) draw_change_panel(svg, chart, y);
    return svg.finish();
}

}  // namespace kexbench::report
