#include "chart.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

Sweep exact_sweep(const std::string& folder, double a, double b, std::vector<unsigned> counts) {
    Sweep sweep{folder, {}};
    for (const unsigned n : counts) {
        const auto centre = static_cast<std::uint64_t>(a * n + b * n * (n - 1));
        sweep.results.push_back({n, {centre - centre / 50, centre, centre + centre / 20}});
    }
    return sweep;
}

// Well-formedness and structure, as a browser's XML parser would see them.
class ChartDocument : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_STRNE(KEXBENCH_XMLLINT, "") << "xmllint not found: install libxml2-utils";
    }

    void expect_well_formed(const std::string& svg) {
        const auto file = dir_.write("chart.svg", svg);
        const auto result = run_program({KEXBENCH_XMLLINT, "--noout", file.string()});
        EXPECT_EQ(result.status, 0) << result.err;
    }

    int count(const std::string& svg, const std::string& element) {
        const auto file = dir_.write("chart.svg", svg);
        const auto result =
            run_program({KEXBENCH_XMLLINT, "--xpath", "count(//*[local-name()='" + element + "'])",
                         file.string()});
        EXPECT_EQ(result.status, 0) << result.err;
        return std::stoi(result.out);
    }

    TempDir dir_;
};

TEST_F(ChartDocument, OneSweepShowsEveryMedianItsRangeAndTheModel) {
    const SweepReport report =
        summarize_sweep(exact_sweep("a", 120000, 131000, {3, 4, 5, 6, 7, 8}));
    const std::string svg = render_chart_svg({chart_series(report, "a")}, "title");
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "circle"), 6 + 1);  // medians and the legend's marker
    EXPECT_EQ(count(svg, "polyline"), 1);    // the fitted model
    EXPECT_NE(svg.find(">party count N</text>"), std::string::npos);
    EXPECT_NE(svg.find(">cycles per run</text>"), std::string::npos);
    EXPECT_NE(svg.find(">4M</text>"), std::string::npos) << "expected round y ticks";
    // The model is fitted to the p1 estimates: 0.98 c + 1 % of the way to c, 0.9804 c.
    EXPECT_NE(svg.find("117.6k\xC2\xB7N + 128.4k"), std::string::npos) << "model in the legend";
}

TEST_F(ChartDocument, TwoSweepsGetTwoSeriesAndALegendWithTheirNames) {
    const SweepReport a = summarize_sweep(exact_sweep("a", 120000, 131000, {3, 4, 5, 6}));
    const SweepReport b = summarize_sweep(exact_sweep("b", 100000, 120000, {3, 4, 5, 6, 7}));
    // Folder names are user data: markup characters, invalid UTF-8 and control bytes.
    const std::string svg = render_chart_svg(
        {chart_series(a, "A <x&y> \"q\""), chart_series(b, "B caf\xC3\xA9\xFF\x01")}, "A & B");
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "circle"), 4 + 5 + 2);
    EXPECT_EQ(count(svg, "polyline"), 2);
    EXPECT_NE(svg.find("A &lt;x&amp;y&gt; &quot;q&quot;: median"), std::string::npos);
    EXPECT_NE(svg.find("D55E00"), std::string::npos) << "second colour";
}

TEST_F(ChartDocument, DegenerateDataStillGivesAValidChart) {
    const Sweep zeros{"z", {{1, {0, 0}}}};
    const std::string svg = render_chart_svg({chart_series(summarize_sweep(zeros), "z")}, "t");
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "polyline"), 0);  // one count: no model to draw
    EXPECT_NE(svg.find("too few party counts"), std::string::npos);
    expect_well_formed(render_chart_svg({}, "nothing"));
}

}  // namespace
}  // namespace kexbench::report
