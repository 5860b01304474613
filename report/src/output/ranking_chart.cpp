#include "output/ranking_chart.hpp"

#include <algorithm>
#include <cstdio>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "output/axis_ticks.hpp"
#include "output/interval_row.hpp"
#include "output/svg_writer.hpp"

namespace kexbench::report {
namespace {

constexpr double kWidth = 960;
constexpr double kTop = 70;  // below the answer and the unit
constexpr double kRow = 28;
constexpr double kPlotLeft = 190, kPlotRight = 620;

std::string ratio_text(double ratio) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "x%.4f", ratio);
    return buffer;
}

std::string build_note(const RankedBuild& build) {
    if (!build.ratio_to_cheapest) return build.derivation ? "" : "no fit";
    if (!build.judged) return "cheapest";
    std::string note = ratio_text(*build.ratio_to_cheapest);
    if (build.ratio_to_cheapest_ci && build.ratio_to_cheapest_ci->low > 0) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, " (%.4f .. %.4f)", build.ratio_to_cheapest_ci->low,
                      build.ratio_to_cheapest_ci->high);
        note += buffer;
    } else {
        note += " (no interval)";
    }
    note += std::string(", ") + judged_name(*build.judged);
    if (build.tied_with_above) note += ", = above";
    if (!build.trustworthy) note += ", model not trusted";
    return note;
}

}  // namespace

std::string render_ranking_svg(const ReportResult& result) {
    const Ranking& ranking = *result.ranking;
    const std::string unit = result.context.unit == Unit::core_cycles ? "core cycles" : "cycles";
    double low = 0, high = 0;
    bool any = false;
    for (const RankedBuild& build : ranking.builds) {
        if (!build.derivation) continue;
        const Interval span =
            build.derivation_ci.value_or(Interval{*build.derivation, *build.derivation});
        low = any ? std::min(low, span.low) : span.low;
        high = any ? std::max(high, span.high) : span.high;
        any = true;
    }
    const AxisTicks ticks = nice_ticks(any ? low : 0, any ? high : 1, 5);
    const auto x = [&](double value) {
        return kPlotLeft +
               (value - ticks.low) / (ticks.high - ticks.low) * (kPlotRight - kPlotLeft);
    };
    const double plot_bottom = kTop + kRow * static_cast<double>(ranking.builds.size());
    SvgWriter svg(kWidth, plot_bottom + 50, {{"font-family", "sans-serif"}});
    svg.element("rect", {{"width", "100%"}, {"height", "100%"}, {"fill", "#ffffff"}});
    std::string answer = "no build has a fitted b";
    if (any) {
        const RankedBuild& first = ranking.builds.front();
        answer = "Cheapest one derivation (b): " + first.label + ", " +
                 format_cycles(*first.derivation) + " " + unit;
        if (ranking.builds.size() > 1 && ranking.builds[1].ratio_to_cheapest)
            answer += "; next " + ranking.builds[1].label + " " +
                      ratio_text(*ranking.builds[1].ratio_to_cheapest) +
                      (ranking.builds[1].tied_with_above ? " (not told apart)" : "");
    }
    svg.text_element(
        "text", {{"x", "20"}, {"y", "28"}, {"font-size", "16"}, {"font-weight", "bold"}}, answer);
    svg.text_element("text", {{"x", "20"}, {"y", "50"}, {"font-size", "12"}, {"fill", "#555555"}},
                     "one derivation (b) per build in " + unit + ", cheapest first; bars: " +
                         confidence_label() + " intervals; beside: b over the cheapest's");
    draw_axis_ticks(svg, ticks, x, kTop - 6, plot_bottom);
    for (std::size_t r = 0; r < ranking.builds.size(); ++r) {
        const RankedBuild& build = ranking.builds[r];
        const double y = kTop + kRow * (static_cast<double>(r) + 0.5);
        draw_interval_row(svg,
                          {y, 20, kPlotRight + 12, std::to_string(r + 1) + ". " + build.label,
                           build_note(build), build.derivation, build.derivation_ci},
                          x);
    }
    svg.text_element("text",
                     {{"x", svg_number((kPlotLeft + kPlotRight) / 2)},
                      {"y", svg_number(plot_bottom + 36)},
                      {"font-size", "12"},
                      {"text-anchor", "middle"}},
                     "b, " + unit);
    return svg.finish();
}

}  // namespace kexbench::report
