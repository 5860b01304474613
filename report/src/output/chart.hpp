// Draws the cycles-per-run chart as SVG: per series, each party count's median with its p5-p95
// range and the fitted cost model as a curve. Offers ChartSeries, chart_series(),
// render_chart_svg().
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cost_model.hpp"
#include "sweep_report.hpp"

namespace kexbench::report {

struct ChartPoint {
    unsigned parties = 0;
    double median = 0;
    double p5 = 0;
    double p95 = 0;
};

struct ChartSeries {
    std::string label;
    std::vector<ChartPoint> points;
    std::optional<CostModel> model;
};

ChartSeries chart_series(const SweepReport& report, std::string label);

// One series shows as a plain chart; two or more get distinct colours and a legend entry each.
std::string render_chart_svg(const std::vector<ChartSeries>& series, std::string_view title);

}  // namespace kexbench::report
