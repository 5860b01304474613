/*
 * Gives the chart's panels their common scales, short texts and SVG fragments. Nothing is kept
 * between calls: positions come from the Plot or Scale passed in and from the header's fixed
 * geometry, and the drawing functions append to the caller's SvgWriter. SVG paints in document
 * order, so the order of calls decides what covers what. A group opened here is closed by the
 * function that opened it, which lets callers nest these pieces in groups of their own.
 * draw_contended() refers to a clip path by id, which draw_clip() can define.
 */
#include "output/chart_layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kexbench::report::chart_layout {
namespace {

// Longest legend label kept whole; longer ones keep their tail, where the folder name is.
constexpr std::size_t kMaxLabelBytes = 110;

// "42 s", "4 min 57 s", "1 h 3 min".
std::string duration_text(double seconds) {
    // Rounded before the unit is chosen, so 59.6 s reads "1 min 0 s" and never "60 s".
    const auto whole = static_cast<long long>(std::llround(seconds));
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600)
        return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    // Left-over seconds are dropped, not rounded: 3785 s gives "1 h 3 min".
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

}  // namespace

// Wraps around the palette, so any index is valid, but a fifth side would share the first one's
// colour.
const char* colour(std::size_t side) { return kColours[side % kColours.size()]; }

std::string sweep_colour(std::size_t side, std::size_t sweep, std::size_t sweeps) {
    const std::string base = colour(side);
    // The first sweep keeps the full colour and the last goes 60% of the way to white. A lone
    // sweep takes the 0 branch, which avoids dividing by zero.
    const double towards_white = sweeps > 1 ? 0.6 * static_cast<double>(sweep) / (sweeps - 1) : 0;
    // Room for '#', six hex digits and the terminator.
    char out[8] = "#";
    for (int channel = 0; channel < 3; ++channel) {
        // Relies on palette entries being written as "#RRGGBB": the channels start at characters
        // 1, 3 and 5.
        const int value = std::stoi(base.substr(1 + 2 * channel, 2), nullptr, 16);
        // For the last sweep of #0072B2, red goes from 0 to 153, green from 114 to 199 and blue
        // from 178 to 224, which gives #99C7E0.
        const int mixed = static_cast<int>(std::lround(value + (255 - value) * towards_white));
        // The size of 3 covers two digits and a terminator, which the next channel overwrites. As
        // `sweep` is below `sweeps`, the value stays within 255 and two digits suffice.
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
    // Sides alternate by index, and a chart with one side needs no letter.
    return chart.sides.size() > 1 ? std::string(side % 2 == 0 ? "A" : "B") : "";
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
        // A side without a known duration is left out of the note. Past this check `longest` is
        // set too, as both are filled together.
        if (!shortest) continue;
        std::string text = duration_text(*shortest);
        // Compared as text, not as numbers: 3605 s and 3640 s both read "1 h 0 min" and are shown
        // once, not as a range.
        if (duration_text(*longest) != text) text += " .. " + duration_text(*longest);
        const std::string name = side_name(chart, s);
        note += (note.empty() ? "" : ", ") + (name.empty() ? "" : name + " ") + text;
    }
    if (note.empty()) return "";
    return "; a sweep took " + note;
}

// `largest` is in seconds when the axis shows time and is ignored for cycles. A largest value of
// 0.0025 picks ms, so the axis reads 2.5; anything below a microsecond, 0 included, falls through
// to ns.
ValueUnit value_unit(Unit unit, double largest) {
    if (axis_unit(unit) == Unit::cycles) return {1, "cycles"};
    if (axis_unit(unit) == Unit::core_cycles) return {1, "core cycles"};
    if (largest >= 1e-3) return {1e3, "ms"};
    if (largest >= 1e-6) return {1e6, "\xC2\xB5s"};
    return {1e9, "ns"};
}

std::string shorten_label(const std::string& label) {
    if (label.size() <= kMaxLabelBytes) return label;
    // Keeps the last 107 bytes, since the ellipsis put in front takes three bytes in UTF-8. A
    // label of 150 bytes is cut at byte 43.
    std::size_t cut = label.size() - (kMaxLabelBytes - 3);
    // Do not split a UTF-8 sequence: skip continuation bytes.
    while (cut < label.size() && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) ++cut;
    return "\xE2\x80\xA6" + label.substr(cut);
}

// Takes in the counts of both sides, those without an estimate and those of the changes, so that
// panels using this scale line up and no count falls outside it.
Scale party_scale(const ChartData& chart) {
    unsigned low = 0, high = 0;
    bool any = false;
    auto widen = [&](unsigned parties) {
        // The first count seen sets both ends; starting from the initial 0 would pin the low end
        // there.
        low = any ? std::min(low, parties) : parties;
        high = any ? std::max(high, parties) : parties;
        any = true;
    };
    for (const ChartSide& side : chart.sides) {
        for (const ChartRange& range : side.per_operation) widen(range.parties);
        for (const ChartNoEstimate& count : side.without_estimate) widen(count.parties);
    }
    if (chart.changes)
        for (const ChartChange& change : *chart.changes) widen(change.parties);
    // With no counts at all, an arbitrary but non-empty range keeps the axes drawable.
    if (!any) low = 3, high = 20;
    // The margin also keeps the scale's divisor above zero when there is a single count: 5 alone
    // gives 4.4 .. 5.6.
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
    // An empty note leaves no text element behind; the title stays where it is.
    if (!note.empty())
        svg.text_element("text",
                         {{"x", svg_number(kLeft)},
                          {"y", svg_number(top + 32)},
                          {"font-size", "11"},
                          {"fill", "#555555"}},
                         note);
}

// The id must be unique in the document, since elements pick the clip up through "url(#id)".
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
    // The grid goes first so that the frame, and whatever the panel draws afterwards, lies over
    // it.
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
        // Ticks beyond the scale would land outside the frame: on a scale of 4.4 .. 5.6, a tick at
        // 4 is left of it. The y ticks get no such check, so callers must pass ones that lie
        // within plot.y.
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
    // SVG places text by its baseline, so the 4 pixels down centre the figure on its grid line.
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
    // The rotation names the text's own anchor as its centre; without it the text would turn about
    // the page origin and end up elsewhere.
    svg.text_element("text",
                     {{"x", label_x},
                      {"y", label_y},
                      {"text-anchor", "middle"},
                      {"font-size", "12"},
                      {"transform", "rotate(-90 " + label_x + ' ' + label_y + ')'}},
                     y_title);
}

// Offsets are centred on the count: two sides sit at -0.1 and +0.1, three at -0.2, 0 and +0.2.
double side_offset(std::size_t side, std::size_t sides) {
    // Side by side, so that the ranges of two series at one party count do not hide each other.
    return sides > 1 ? (static_cast<double>(side) - (sides - 1) / 2.0) * 0.2 : 0;
}

// A vertical bar with caps, in the group's stroke unless `stroke` names one.
void draw_range(SvgWriter& svg, double x, double y_low, double y_high, const std::string& stroke) {
    // The coordinates are pixels already, not chart values; callers apply the scales first.
    const std::string px = svg_number(x);
    const auto line = [&](double x1, double x2, double y1, double y2) {
        SvgWriter::Attributes attributes{{"x1", svg_number(x1)},
                                         {"x2", svg_number(x2)},
                                         {"y1", svg_number(y1)},
                                         {"y2", svg_number(y2)}};
        // Left out when empty, so that the line inherits the stroke of the enclosing group.
        if (!stroke.empty()) attributes.emplace_back("stroke", stroke);
        svg.element("line", attributes);
    };
    line(x, x, y_low, y_high);
    for (const double cap : {y_low, y_high}) line(x - 4, x + 4, cap, cap);
}

std::string signed_percent(double percent) {
    char buffer[32];
    // As in the text: what rounds to zero is no change, neither "+0.0%" nor "-0.0%".
    if (std::fabs(percent) < 0.05) percent = 0;
    // The sign is forced for real changes and dropped for zero: 1.53 gives "+1.5%", -0.04 gives
    // "0.0%".
    std::snprintf(buffer, sizeof buffer, percent != 0 ? "%+.1f%%" : "%.1f%%", percent);
    return buffer;
}

bool has_clock(const ChartData& chart) {
    for (const ChartSide& side : chart.sides)
        for (const RunTrace& trace : side.traces)
            for (const TraceBlock& block : trace.blocks)
                if (block.core_hz) return true;
    return false;
}

// Uses the same strict threshold as draw_contended(), so it is true exactly when that would shade
// something. A block with half of its runs contended does not count.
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
    // The opacity is set on the fill, not on the group, so it applies to each rectangle separately
    // and overlaps add up.
    svg.open("g", {{"class", "contended"},
                   {"clip-path", "url(#" + clip + ")"},
                   {"fill", kContendedColour},
                   {"fill-opacity", "0.3"}});
    for (const ChartSide& side : chart.sides)
        for (const RunTrace& trace : side.traces)
            for (std::size_t b = 0; b < trace.blocks.size();) {
                // The outer loop has no step of its own: `b` moves on either here or in the inner
                // loop below.
                if (trace.blocks[b].contended <= kContendedShare) {
                    ++b;
                    continue;
                }
                // Neighbouring contended blocks as one stretch, so that no seams show.
                const std::size_t first = trace.blocks[b].first_run;
                // Two contended blocks of 100 runs that start at runs 200 and 300 become one
                // rectangle from 200 to 400. The end is taken from the last block of the stretch,
                // so the blocks must be in run order.
                std::size_t end = first;
                for (; b < trace.blocks.size() && trace.blocks[b].contended > kContendedShare; ++b)
                    end = trace.blocks[b].first_run + trace.blocks[b].runs;
                // plot.x must be a scale over run numbers here, not over party counts.
                const double x0 = plot.x(static_cast<double>(first));
                svg.element("rect", {{"x", svg_number(x0)},
                                     {"y", svg_number(plot.top)},
                                     {"width", svg_number(plot.x(static_cast<double>(end)) - x0)},
                                     {"height", svg_number(plot.height)}});
            }
    svg.close();
}

}  // namespace kexbench::report::chart_layout
