// The chart's page geometry, colours and drawing pieces that every panel shares: scales, plot
// areas, axes, titles, error bars, the contended stretches. Offers the chart_layout namespace.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

#include "output/axis_ticks.hpp"
#include "output/chart.hpp"
#include "output/svg_writer.hpp"

namespace kexbench::report::chart_layout {

inline constexpr double kWidth = 960;
inline constexpr double kLeft = 84;
inline constexpr double kRight = 28;
inline constexpr double kPlotWidth = kWidth - kLeft - kRight;
inline constexpr double kLegendLine = 18;
inline constexpr double kPanelGap = 18;
inline constexpr double kPanelTitle = 40;  // from a panel's top to its plot area: title and key
inline constexpr double kPanelAxis = 48;   // below the plot area: tick labels and the axis title
// A block of the trace is shaded as contended when more than this share of its runs were.
inline constexpr double kContendedShare = 0.5;
// Okabe-Ito orange, which no side uses: the contended runs in the trace and clock panels.
inline constexpr const char* kContendedColour = "#E69F00";
// Okabe-Ito colours, distinguishable with the common colour-vision deficiencies: A blue, B
// bluish green; neither is near the contention orange or the geomean's purple.
inline constexpr std::array<const char*, 4> kColours{"#0072B2", "#009E73", "#CC79A7", "#56B4E9"};
// The sweeps of a set in the run trace: a dash pattern each, so that they stay apart in grey
// print too.
inline constexpr std::array<const char*, 4> kSweepDashes{"", "7 3", "2 2", "9 3 2 3"};
inline constexpr double kTraceKeyHeight = 16;  // the key row of a set's sweeps, below the note

const char* colour(std::size_t side);
// The side's colour from full to light over a set's sweeps.
std::string sweep_colour(std::size_t side, std::size_t sweep, std::size_t sweeps);
bool any_set(const ChartData& chart);  // some side has more than one sweep
std::string side_name(const ChartData& chart, std::size_t side);  // "A", "B", or "" alone
// "; a sweep took 4 min 57 s" (per side for two), or "" when no context says.
std::string durations_note(const ChartData& chart);
std::string shorten_label(const std::string& label);
std::string signed_percent(double percent);  // "+1.5%"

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
ValueUnit value_unit(Unit unit, double largest);

Scale party_scale(const ChartData& chart);  // the party counts of every panel, with a margin
double side_offset(std::size_t side, std::size_t sides);  // in party counts, side by side

void draw_panel_title(SvgWriter& svg, double top, const std::string& title,
                      const std::string& note);
void draw_clip(SvgWriter& svg, const std::string& id, const Plot& plot);
// Grid, frame, ticks and the axis titles of one plot area.
void draw_axes(SvgWriter& svg, const Plot& plot, const AxisTicks& x_ticks,
               const std::function<std::string(double)>& x_label, const AxisTicks& y_ticks,
               const std::function<std::string(double)>& y_label, const std::string& x_title,
               const std::string& y_title);
// A vertical bar with caps, in the group's stroke unless `stroke` names one.
void draw_range(SvgWriter& svg, double x, double y_low, double y_high,
                const std::string& stroke = "");

bool has_clock(const ChartData& chart);       // some block read the core clock
bool has_contention(const ChartData& chart);  // some block is mostly contended
// Behind a panel's lines: each trace's contended blocks, shaded.
void draw_contended(SvgWriter& svg, const ChartData& chart, const Plot& plot,
                    const std::string& clip);

}  // namespace kexbench::report::chart_layout
