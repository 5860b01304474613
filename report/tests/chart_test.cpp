#include "output/chart.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/core_cycle_side.hpp"
#include "analysis/estimator.hpp"
#include "core_readings.hpp"
#include "input/run_context.hpp"
#include "output/chart_data.hpp"
#include "output/chart_layout.hpp"
#include "output/text_file_writer.hpp"
#include "process_runner.hpp"
#include "temp_dir.hpp"

namespace kexbench::report {
namespace {

using testing::run_program;
using testing::TempDir;

// Runs that follow the cost model exactly, with a small spread: 1000 per count by default.
Sweep exact_sweep(const std::string& folder, double a, double b, std::vector<unsigned> counts,
                  std::size_t runs = 3) {
    Sweep sweep{folder, {}};
    for (const unsigned n : counts) {
        const auto centre = static_cast<std::uint64_t>(a * n + b * n * (n - 1));
        std::vector<std::uint64_t> cycles;
        for (std::size_t i = 0; i < runs; ++i)
            cycles.push_back(centre - centre / 50 + (centre / 20) * (i % 3));
        sweep.results.push_back({n, cycles});
    }
    return sweep;
}

ChartSide side_of(const Sweep& sweep, const std::string& label,
                  std::optional<double> hz = std::nullopt) {
    const SweepSet set{sweep.folder, {sweep}};
    return chart_side(set, summarise_side(set), label, hz);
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

    std::string query(const std::string& svg, const std::string& xpath) {
        const auto file = dir_.write("chart.svg", svg);
        const auto result = run_program({KEXBENCH_XMLLINT, "--xpath", xpath, file.string()});
        EXPECT_EQ(result.status, 0) << xpath << ": " << result.err;
        return result.out;
    }

    // Elements named `element` inside the panel of class `panel` (all panels when empty).
    int count(const std::string& svg, const std::string& element, const std::string& panel = "") {
        const std::string within = panel.empty() ? "" : "//*[contains(@class,'" + panel + "')]";
        return std::stoi(query(svg, "count(" + within + "//*[local-name()='" + element + "'])"));
    }

    TempDir dir_;
};

// A sweep's chart opens with its answer, as a comparison's opens with its verdict: b and a with
// their intervals, or, for a model the report distrusts, that they are not to be quoted.
TEST_F(ChartDocument, OneSweepOpensWithItsBAndInterval) {
    const std::vector<unsigned> counts{3, 4, 5, 6, 7, 8};
    ChartData chart;
    chart.sides.push_back(side_of(exact_sweep("a", 120000, 131000, counts, 50), "a"));
    chart.sides[0].derivation_ci = Interval{130000, 132000};
    std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    const std::string headline = query(svg, "string(//*[@class='headline-line'])");
    EXPECT_TRUE(headline.starts_with("One derivation (b): ")) << headline;
    EXPECT_TRUE(headline.ends_with(" cycles (95% interval 130.0k .. 132.0k)\n")) << headline;
    // The headline comes first, above the cost panel.
    EXPECT_LT(svg.find("headline-line"), svg.find("cost-per-operation"));

    Sweep kinked = exact_sweep("k", 1e5, 1e5, counts, 30);
    for (auto& value : kinked.results[2].cycles) value = value * 14 / 10;
    chart.sides = {side_of(kinked, "k")};
    svg = render_chart_svg(chart);
    EXPECT_EQ(query(svg, "string(//*[@class='headline-line'])"),
              "Cost model NOT TRUSTWORTHY: do not quote a and b\n");
}

TEST_F(ChartDocument, OneSweepHasTheCostAndTracePanelsOnly) {
    ChartData chart;
    chart.title = "title";
    chart.sides.push_back(side_of(exact_sweep("a", 120000, 131000, {3, 4, 5, 6, 7, 8}, 50),
                                  "libsodium 1.0.18, Test CPU: a"));
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "circle", "cost-per-operation"), 6);    // one estimate per count
    EXPECT_EQ(count(svg, "polyline", "cost-per-operation"), 1);  // the fitted model
    // Blocks of 20 runs: 50 runs are 3 blocks, each count starts a line and gets a label.
    EXPECT_EQ(count(svg, "line", "count-boundaries"), 6);
    EXPECT_EQ(count(svg, "polyline", "run-trace"), 2);  // block medians and minimums
    EXPECT_EQ(count(svg, "g", "panel change"), 0);
    const std::string medians = query(svg,
                                      "string(//*[contains(@class,'run-trace')]"
                                      "//*[local-name()='polyline'][2]/@points)");
    EXPECT_EQ(std::count(medians.begin(), medians.end(), ','), 6 * 3);
    EXPECT_NE(svg.find(">libsodium 1.0.18, Test CPU: a</text>"), std::string::npos);
    EXPECT_NE(svg.find(">cycles per key operation</text>"), std::string::npos);
    EXPECT_NE(svg.find(">party count N</text>"), std::string::npos);
}

TEST_F(ChartDocument, TheCostPerOperationIsFlatWhereTheModelHolds) {
    // a = b: every key operation costs b, so every count's median sits at the same height.
    ChartData chart;
    chart.sides.push_back(side_of(exact_sweep("a", 100000, 100000, {3, 10, 20}), "a"));
    const std::string svg = render_chart_svg(chart);
    const std::string first = query(svg, "string((//*[local-name()='circle'])[1]/@cy)");
    EXPECT_EQ(query(svg, "string((//*[local-name()='circle'])[2]/@cy)"), first);
    EXPECT_EQ(query(svg, "string((//*[local-name()='circle'])[3]/@cy)"), first);
    // The model, a N + b N (N - 1) = b N^2, is flat too: per run / N^2, at the same height.
    const std::string points = query(
        svg,
        "string(//*[contains(@class,'cost-per-operation')]//*[local-name()='polyline']/@points)");
    std::istringstream pairs(points);
    std::size_t checked = 0;
    for (std::string pair; pairs >> pair; ++checked)
        EXPECT_NEAR(std::stod(pair.substr(pair.find(',') + 1)), std::stod(first), 0.02) << pair;
    EXPECT_GT(checked, 100u);
}

TEST_F(ChartDocument, AComparisonAddsTheChangePanelAndBothSeries) {
    ChartData chart;
    chart.title = "A & B";
    // Labels are user data: markup characters, invalid UTF-8 and control bytes.
    chart.sides.push_back(side_of(exact_sweep("a", 120000, 131000, {3, 4, 5, 6}), "A <x&y>"));
    chart.sides.push_back(
        side_of(exact_sweep("b", 100000, 120000, {3, 4, 5, 6, 7}), "B caf\xC3\xA9\xFF\x01"));
    chart.changes = std::vector<ChartChange>{{3, -4.5, -6.0, -3.0}, {4, 1.0, {}, {}}};
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "circle", "cost-per-operation"), 4 + 5);
    EXPECT_EQ(count(svg, "polyline", "run-trace"), 4);
    EXPECT_EQ(count(svg, "circle", "panel change"), 2);
    // One count with an interval: its bar and two caps; the other has the change alone.
    EXPECT_EQ(query(svg,
                    "count(//*[contains(@class,'panel change')]/*[@class='series']"
                    "/*[local-name()='line'])"),
              "3\n");
    EXPECT_NE(svg.find("A &lt;x&amp;y&gt;"), std::string::npos);
    // B in Okabe-Ito bluish green: the vermillion it had was hard to tell from the contention
    // orange.
    EXPECT_NE(svg.find("009E73"), std::string::npos) << "second colour";
    EXPECT_EQ(svg.find("D55E00"), std::string::npos);
}

TEST_F(ChartDocument, TheChangePanelShowsEachVerdictAndTheGeomean) {
    ChartData chart;
    chart.sides.push_back(side_of(exact_sweep("a", 120000, 131000, {3, 4, 5}), "A"));
    chart.sides.push_back(side_of(exact_sweep("b", 120000, 131000, {3, 4, 5}), "B"));
    // Changed (interval above 0), "~" (interval across 0), not judged.
    chart.changes =
        std::vector<ChartChange>{{3, 6.0, 2.0, 10.0}, {4, 1.0, -3.0, 5.0}, {5, 4.0, {}, {}}};
    chart.geomean = ChartGeomean{3.0, -1.0, 7.0, {3, 4, 5}};
    std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    const auto fill_of = [&](int n) {
        return query(svg,
                     "string((//*[contains(@class,'panel change')]//*[local-name()='circle'])[" +
                         std::to_string(n) + "]/@fill)");
    };
    EXPECT_NE(fill_of(1), fill_of(2)) << "a changed count and a ~ count look alike";
    EXPECT_EQ(fill_of(3), "#ffffff\n") << "a count without an interval is hollow";
    EXPECT_EQ(query(svg, "count(//*[@class='geomean']/*[local-name()='rect'])"), "1\n");
    EXPECT_NE(svg.find(">geomean +3.0% (-1.0% .. +7.0%): ~</text>"), std::string::npos);

    // After an interrupted sweep the geomean covers N = 3, 4: its band ends halfway to N = 5,
    // and its label says so.
    chart.geomean->counts = {3, 4};
    svg = render_chart_svg(chart);
    EXPECT_NE(svg.find(">geomean of N = 3, 4 +3.0% (-1.0% .. +7.0%): ~</text>"), std::string::npos);
    const auto number = [&](const std::string& xpath) { return std::stod(query(svg, xpath)); };
    const double five =
        number("string((//*[contains(@class,'panel change')]//*[local-name()='circle'])[3]/@cx)");
    const double four =
        number("string((//*[contains(@class,'panel change')]//*[local-name()='circle'])[2]/@cx)");
    const double band_end = number("string(//*[@class='geomean']/*[local-name()='rect']/@x)") +
                            number("string(//*[@class='geomean']/*[local-name()='rect']/@width)");
    EXPECT_NEAR(band_end, (four + five) / 2, 0.02);
    EXPECT_NEAR(number("string(//*[@class='geomean']/*[local-name()='line']/@x2)"), band_end, 0.02);
}

TEST_F(ChartDocument, TheReadingsAddTheCoreClockAndShadeTheContendedStretches) {
    // Contended: runs 200..399 of N = 3 and 100..199 of N = 4, at a clock of 3 GHz.
    testing::ReadingsNoise noise;
    auto sweep = testing::readings_sweep(3, noise, {3, 4}, 400);
    const auto contend = [&](unsigned n, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            sweep.readings[n][i].canary_ticks = sweep.readings[n][i].canary_ticks * 14 / 10;
            sweep.sweep.results[n - 3].cycles[i] = sweep.sweep.results[n - 3].cycles[i] * 14 / 10;
        }
    };
    contend(3, 200, 400);
    contend(4, 100, 200);
    const SweepSet set{"r", {sweep.sweep}};
    const std::vector<RecordedSweep> readings{sweep.recorded()};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide core = core_cycle_side(set, readings, contexts);
    ChartData chart;
    chart.unit = Unit::core_cycles;
    chart.sides.push_back(
        chart_side(set, summarise_side(core.estimated), "r", std::nullopt, {&core}));
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "polyline", "core-clock"), 1);
    // Two stretches, sweep runs 200..399 and 500..599: the frame, the clip and one rect each.
    EXPECT_EQ(count(svg, "rect", "run-trace"), 2 + 2);
    EXPECT_EQ(count(svg, "rect", "core-clock"), 2 + 2);
    EXPECT_NE(svg.find(">core cycles per key operation</text>"), std::string::npos);
    EXPECT_NE(svg.find(">GHz</text>"), std::string::npos);
    EXPECT_NE(svg.find("orange: contended runs"), std::string::npos);
    // The first block's median, in core cycles per key operation: the known cost, not ticks.
    EXPECT_NEAR(chart.sides[0].traces[0].blocks[0].median / (testing::model_cost(3) / 9), 1, 0.01);
    EXPECT_NEAR(*chart.sides[0].traces[0].blocks[0].core_hz / noise.core_hz, 1, 0.001);
    // The clock's scale is in GHz, as its points are: a tick reads 3.00, and every point lies
    // inside the plot.
    EXPECT_EQ(std::stoi(query(svg,
                              "count(//*[contains(@class,'core-clock')]//*[local-name()="
                              "'text'][normalize-space()='3.00'])")),
              1);
    const double top =
        std::stod(query(svg,
                        "string(//*[local-name()='clipPath'][@id='clock-plot']/*[local-name()="
                        "'rect']/@y)"));
    const double bottom =
        top + std::stod(query(svg,
                              "string(//*[local-name()='clipPath'][@id='clock-plot']/*"
                              "[local-name()='rect']/@height)"));
    std::istringstream points(query(
        svg, "string(//*[contains(@class,'core-clock')]//*[local-name()='polyline']/@points)"));
    std::size_t seen = 0;
    for (std::string point; points >> point; ++seen) {
        const double y = std::stod(point.substr(point.find(',') + 1));
        EXPECT_GE(y, top) << point;
        EXPECT_LE(y, bottom) << point;
    }
    EXPECT_GT(seen, 10u);

    // Without readings: no clock panel, no shading.
    ChartData plain;
    plain.sides.push_back(side_of(sweep.sweep, "r"));
    const std::string without = render_chart_svg(plain);
    EXPECT_EQ(count(without, "g", "core-clock"), 0);
    EXPECT_EQ(count(without, "rect", "run-trace"), 2);
}

TEST_F(ChartDocument, TimesUseTheMeasuredFrequencyAndAReadableUnit) {
    // 3 parties, 9 key operations a run: 90,000 cycles a run at 2 GHz are 5 us per operation.
    ChartData chart;
    chart.unit = Unit::time;
    const Sweep sweep{"t", {{3, {90000, 90000, 90000}}}};
    chart.sides.push_back(side_of(sweep, "t", 2e9));
    ASSERT_DOUBLE_EQ(chart.sides[0].per_operation[0].centre, 5e-6);
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_NE(svg.find(">\xC2\xB5s per key operation</text>"), std::string::npos);
    EXPECT_NE(svg.find(">5</text>"), std::string::npos) << "a tick at 5 us";

    // With both, the report's tables give cycles and seconds; the chart's one axis its cycles.
    ChartData both;
    both.unit = Unit::both;
    both.sides.push_back(side_of(sweep, "t"));
    EXPECT_NE(render_chart_svg(both).find(">cycles per key operation</text>"), std::string::npos);
}

// A set's estimate is the geometric mean of its sweeps' p1; the p5 of runs pooled over the sweeps
// can lie below it. Its thin bar is the range of the sweeps' own p1, which always holds the
// estimate.
TEST_F(ChartDocument, ASetsSpreadIsTheRangeOfItsSweepsEstimates) {
    const std::vector<unsigned> counts{3, 4, 5};
    const Sweep fast = exact_sweep("1", 100000, 100000, counts, 50);
    const Sweep slow = exact_sweep("2", 130000, 130000, counts, 50);
    const SweepSet set{"set", {fast, slow}};
    const SweepReport report = summarise_side(set);
    ChartData chart;
    chart.sides.push_back(chart_side(set, report, "set", std::nullopt));
    ASSERT_TRUE(chart.sides[0].spread_over_sweeps);
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const ChartRange& range = chart.sides[0].per_operation[i];
        const CountSummary& count = report.counts[i];
        const double per_operation = 1.0 / (counts[i] * counts[i]);
        EXPECT_DOUBLE_EQ(range.low, count.sweep_estimates[0] * per_operation);
        EXPECT_DOUBLE_EQ(range.high, count.sweep_estimates[1] * per_operation);
        EXPECT_LE(range.low, range.centre);
        EXPECT_GE(range.high, range.centre);
        // What a pooled spread would have shown: a "1st percentile" above the 5th.
        EXPECT_LT(count.stats.p5 * per_operation, range.centre);
    }
    const std::string svg = render_chart_svg(chart);
    EXPECT_NE(svg.find("thin bar: the range of the sweeps&apos; estimates;"), std::string::npos);

    // One sweep keeps p5..p95 of its runs, and a comparison says which side has which.
    chart.sides.push_back(side_of(fast, "one"));
    EXPECT_FALSE(chart.sides[1].spread_over_sweeps);
    EXPECT_DOUBLE_EQ(chart.sides[1].per_operation[0].low,
                     summarise_sweep(fast).counts[0].stats.p5 / 9);
    EXPECT_NE(render_chart_svg(chart).find("thin bar: the range of the sweeps&apos; estimates (A), "
                                           "p5\xE2\x80\x93p95 of the runs (B);"),
              std::string::npos);
}

// A set's sweeps each get their own line style in the run trace, and a key names them.
TEST_F(ChartDocument, TheSweepsOfASetAreTellableApartInTheTrace) {
    const std::vector<unsigned> counts{3, 4, 5};
    const SweepSet set{
        "set",
        {exact_sweep("set/1", 1e5, 1e5, counts, 40), exact_sweep("set/2", 1e5, 1e5, counts, 40),
         exact_sweep("set/3", 1e5, 1e5, counts, 40)}};
    ChartData chart;
    chart.sides.push_back(chart_side(set, summarise_side(set), "set", std::nullopt));
    chart.sides[0].sweep_seconds = {300, 310, std::nullopt};
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    const std::string lines =
        "//*[contains(@class,'run-trace')]/*[@class='series']/*[local-name()='polyline']";
    EXPECT_EQ(count(svg, "polyline", "run-trace"), 3);
    std::vector<std::string> styles;
    for (int i = 1; i <= 3; ++i)
        styles.push_back(query(svg, "concat(string((" + lines + ")[" + std::to_string(i) +
                                        "]/@stroke), string((" + lines + ")[" + std::to_string(i) +
                                        "]/@stroke-dasharray))"));
    EXPECT_NE(styles[0], styles[1]);
    EXPECT_NE(styles[1], styles[2]);
    EXPECT_NE(styles[0], styles[2]);
    EXPECT_EQ(count(svg, "line", "sweep-key"), 3);
    for (const char* name : {">sweep 1</text>", ">sweep 2</text>", ">sweep 3</text>"})
        EXPECT_NE(svg.find(name), std::string::npos) << name;
    // The key's swatches are drawn as the lines are.
    EXPECT_EQ(query(svg, "string((//*[@class='sweep-key']/*[local-name()='line'])[2]/@stroke)"),
              query(svg, "string((" + lines + ")[2]/@stroke)"));
    // The trace's time scale, from the contexts that have one.
    EXPECT_NE(svg.find("a sweep took 5 min 0 s .. 5 min 10 s"), std::string::npos);
}

TEST(ChartData, ASweepsDurationComesFromItsContextWhenItsTimesAreInOrder) {
    RunContext whole, interrupted, reversed;
    whole.started = parse_utc_time("2026-12-20T09:43:28Z");
    whole.finished = parse_utc_time("2026-12-20T09:48:25Z");
    interrupted.started = whole.started;
    reversed.started = whole.finished;
    reversed.finished = whole.started;
    const auto seconds = sweep_durations({whole, interrupted, reversed, std::nullopt});
    ASSERT_EQ(seconds.size(), 4u);
    EXPECT_EQ(seconds[0], 297.0);
    EXPECT_FALSE(seconds[1] || seconds[2] || seconds[3]);
}

// The report marks a model NOT TRUSTWORTHY; the chart must not draw it as the fitted line.
TEST_F(ChartDocument, AModelThatIsNotTrustworthyIsDrawnApartAndMarked) {
    const std::vector<unsigned> counts{3, 4, 5, 6, 7, 8};
    Sweep kinked = exact_sweep("k", 1e5, 1e5, counts, 30);
    for (auto& value : kinked.results[2].cycles) value = value * 14 / 10;  // N = 5 is 40 % slow
    ChartData chart;
    chart.sides.push_back(side_of(exact_sweep("a", 1e5, 1e5, counts, 30), "a"));
    chart.sides.push_back(side_of(kinked, "k"));
    ASSERT_TRUE(chart.sides[0].model_trustworthy);
    ASSERT_FALSE(chart.sides[1].model_trustworthy);
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    const std::string models =
        "//*[contains(@class,'cost-per-operation')]//*[local-name()='polyline']";
    EXPECT_EQ(query(svg, "string((" + models + ")[1]/@stroke-dasharray)"), "6 4\n");
    EXPECT_NE(query(svg, "string((" + models + ")[2]/@stroke-dasharray)"), "6 4\n");
    EXPECT_NE(query(svg, "string((" + models + ")[2]/@stroke)"),
              query(svg, "string((" + models + ")[1]/@stroke)"));
    EXPECT_EQ(query(svg, "string(//*[@class='distrusted'])"),
              "B's model NOT TRUSTWORTHY (dotted grey)\n");
    chart.sides.pop_back();
    EXPECT_EQ(count(render_chart_svg(chart), "text", "distrusted"), 0);
}

TEST_F(ChartDocument, AFullSweepStaysSmall) {
    std::vector<unsigned> counts;
    for (unsigned n = 3; n <= 20; ++n) counts.push_back(n);
    ChartData chart;
    chart.sides.push_back(side_of(exact_sweep("a", 120000, 131000, counts, 1000), "a"));
    chart.sides.push_back(side_of(exact_sweep("b", 120000, 131000, counts, 1000), "b"));
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_LT(svg.size(), 120'000u) << "2 x 18000 runs";
}

TEST_F(ChartDocument, DegenerateDataStillGivesAValidChart) {
    ChartData chart;
    chart.sides.push_back(side_of(Sweep{"z", {{1, {0, 0}}}}, "z"));
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "polyline", "cost-per-operation"), 0);  // one count: no model
    expect_well_formed(render_chart_svg({}));
    chart.changes = std::vector<ChartChange>{};
    expect_well_formed(render_chart_svg(chart));
}

// A comparison answers first: its verdict line, from b when its models are trusted and it has an
// interval, else from the geomean, above every other panel.
TEST_F(ChartDocument, AComparisonOpensWithItsVerdictAndB) {
    struct Case {
        double b;
        std::optional<Interval> b_ci;
        bool trusted;
        std::optional<Interval> geomean_ci;
        std::string verdict;
    };
    const std::vector<Case> cases{
        {1.274, Interval{1.267, 1.282}, true, Interval{1.18, 1.2},
         "B is slower: one derivation (b) costs 27.4% more in B (95% interval +26.7% .. +28.2%)"},
        {0.95, Interval{0.93, 0.97}, true, Interval{0.9, 1.1},
         "B is faster: one derivation (b) costs 5.0% less in B (95% interval -7.0% .. -3.0%)"},
        {1.001, Interval{0.995, 1.007}, true, Interval{0.99, 1.01},
         "No change shown (~): one derivation (b) costs 0.1% more in B (95% interval -0.5% .. "
         "+0.7%)"},
        // A model that does not describe its estimates: its b is not the answer.
        {1.3, Interval{1.2, 1.4}, false, Interval{1.01, 1.03},
         "B is slower: the geomean over the counts costs 1.9% more in B (95% interval +1.0% .. "
         "+3.0%)"},
        {1.05, std::nullopt, true, std::nullopt,
         "Not judged: no interval for b or the geomean; b +5.0%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verdict);
        SweepComparison comparison;
        comparison.judged = Judged::quiet_state;
        comparison.paired = true;
        comparison.counts = {{3, 1, 1, 1, 1, 4.0, Interval{3.0, 5.0}, true, true}};
        comparison.derivation_ratio = c.b;
        comparison.derivation_ratio_ci = c.b_ci;
        comparison.models_trustworthy = c.trusted;
        comparison.geomean_ratio = 1.019;
        comparison.geomean_ci = c.geomean_ci;
        comparison.geomean_counts = {3};
        ChartData chart;
        chart.sides.push_back(side_of(exact_sweep("a", 120000, 131000, {3, 4, 5}), "A a"));
        chart.sides.push_back(side_of(exact_sweep("b", 120000, 151000, {3, 4, 5}), "B b"));
        add_comparison(chart, comparison);
        const std::string svg = render_chart_svg(chart);
        expect_well_formed(svg);
        EXPECT_EQ(query(svg, "string(//*[@class='verdict-line'])"), c.verdict + "\n");
        EXPECT_NE(svg.find("judged at the quiet state: each side through its own reference "
                           "exchange, at its own level, run by run against the runs of A next to "
                           "them"),
                  std::string::npos);
        EXPECT_EQ(svg.find("NOT TRUSTWORTHY") != std::string::npos, !c.trusted);
        const std::size_t verdict = svg.find("class=\"panel verdict\"");
        ASSERT_NE(verdict, std::string::npos);
        EXPECT_LT(verdict, svg.find("class=\"panel change\""));
        EXPECT_LT(svg.find("class=\"panel change\""),
                  svg.find("class=\"panel cost-per-operation\""));
    }
}

// Estimates a few percent apart, with intervals of +-0.4 % and runs spread +-40 %: the axis
// follows the estimates, so that each interval is a bar taller than its dot.
TEST_F(ChartDocument, TheCostAxisShowsTheIntervalsNotZero) {
    ChartData chart;
    ChartSide side;
    side.label = "a";
    for (unsigned n = 3; n <= 8; ++n) {
        const double centre = 108'000 + 800.0 * (n - 3);
        side.per_operation.push_back(
            {n, centre, centre * 0.6, centre * 1.4, centre * 0.996, centre * 1.004});
    }
    chart.sides.push_back(side);
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    const auto number = [&](const std::string& xpath) { return std::stod(query(svg, xpath)); };
    const double top =
        number("string(//*[local-name()='clipPath'][@id='cost-plot']/*[local-name()='rect']/@y)");
    const double bottom = top + number(
                                    "string(//*[local-name()='clipPath'][@id='cost-plot']/"
                                    "*[local-name()='rect']/@height)");
    for (int i = 1; i <= 6; ++i) {
        const std::string bar =
            "(//*[@class='interval']/*[local-name()='line'])[" + std::to_string(i) + "]";
        const double y1 = number("string(" + bar + "/@y1)"), y2 = number("string(" + bar + "/@y2)");
        EXPECT_GT(std::abs(y1 - y2), 12) << "thicker than the dot's 8 pixels: " << i;
        for (const double y : {y1, y2}) {
            EXPECT_GT(y, top);
            EXPECT_LT(y, bottom);
        }
    }
    // No tick at 0: the axis starts near the estimates; the spread runs off the frame, and says so.
    EXPECT_EQ(query(svg,
                    "count(//*[contains(@class,'cost-per-operation')]//*[local-name()='text']"
                    "[normalize-space()='0'])"),
              "0\n");
    EXPECT_NE(svg.find("(uncapped: off the frame)"), std::string::npos);
}

// A count that lost over a twentieth of a sweep's runs to another process is ringed, as the
// table marks it, and the panel's note says what the ring means; the others are not.
TEST_F(ChartDocument, ACountThatLostRunsToPreemptionIsRinged) {
    testing::ReadingsNoise noise;
    noise.reference = true;
    noise.cpu_time = true;
    noise.preempted_counts = {4};
    noise.preempted_share = 0.3;
    const auto sweep = testing::readings_sweep(5, noise, {3, 4, 8}, 400);
    const SweepSet set{"r", {sweep.sweep}};
    const std::vector<RecordedSweep> readings{sweep.recorded()};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide core = core_cycle_side(set, readings, contexts);
    ASSERT_TRUE(core.by_reference);
    ChartData chart;
    chart.unit = Unit::core_cycles;
    chart.estimates_through_reference = true;
    chart.sides.push_back(chart_side(set, summarise_side(*core.by_reference, kReferenceMedian), "r",
                                     std::nullopt, {&core, true}));
    EXPECT_EQ(chart.sides.front().preempted_counts, std::vector<unsigned>{4});
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_EQ(count(svg, "circle", "cost-per-operation") - 3, 1);
    EXPECT_EQ(query(svg, "count(//*[@class='preempted-mark'])"), "1\n");
    EXPECT_NE(svg.find("ringed: a sweep lost over 5 % of the count"), std::string::npos);
}

// Through the reference the trace is drawn as the estimates are: a count the host slowed by
// 30 % by the clock alone lies on its estimate, and no spread reaches below the runs' real floor.
TEST_F(ChartDocument, TheTraceIsOnTheEstimatesScaleThroughTheReference) {
    testing::ReadingsNoise noise;
    noise.reference = true;
    noise.hidden_counts = {8};
    const auto sweep = testing::readings_sweep(5, noise, {3, 4, 8}, 400);
    const SweepSet set{"r", {sweep.sweep}};
    const std::vector<RecordedSweep> readings{sweep.recorded()};
    const std::vector<std::optional<RunContext>> contexts{sweep.context};
    const CoreSide core = core_cycle_side(set, readings, contexts);
    ASSERT_TRUE(core.by_reference);
    ChartData chart;
    chart.unit = Unit::core_cycles;
    chart.estimates_through_reference = true;
    chart.sides.push_back(chart_side(set, summarise_side(*core.by_reference, kReferenceMedian), "r",
                                     std::nullopt, {&core, true}));
    const ChartSide& side = chart.sides.front();
    const RunTrace& trace = side.traces.front();
    for (const TraceBlock& block : trace.blocks) {
        const unsigned parties = block.first_run < 400 ? 3 : block.first_run < 800 ? 4 : 8;
        const ChartRange& range = side.per_operation[parties == 3 ? 0 : parties == 4 ? 1 : 2];
        EXPECT_NEAR(block.median / range.centre, 1, 0.03) << "block at " << block.first_run;
    }
    // The clock alone puts N = 8 at about 1.3 times its cost; drawn so, the trace would not
    // meet its estimate.
    const double alone = core.sweeps[0][2].clock.core_cycles[0] / 64.0;
    EXPECT_GT(alone / side.per_operation[2].centre, 1.2);
    for (const ChartRange& range : side.per_operation)
        EXPECT_GE(range.low,
                  testing::model_cost(range.parties) / key_operations(range.parties) * 0.99)
            << range.parties;
    const std::string svg = render_chart_svg(chart);
    expect_well_formed(svg);
    EXPECT_NE(svg.find("cost per key operation, through the reference as the estimates"),
              std::string::npos);
    EXPECT_EQ(count(svg, "polyline", "run-trace"), 1);  // medians only: a minimum is noise here
    EXPECT_EQ(count(svg, "line", "estimates"), 3);      // one per count, over its runs
    EXPECT_NE(svg.find("from the clock-alone p1 up"), std::string::npos);
}

// The chart's changes read as the text's: a change that rounds to zero has no sign.
TEST(ChartLabels, AChangeThatRoundsToZeroHasNoSign) {
    const struct {
        double percent;
        const char* text;
    } cases[] = {{-0.04, "0.0%"}, {0.04, "0.0%"}, {0, "0.0%"}, {-0.05, "-0.1%"}, {1.26, "+1.3%"}};
    for (const auto& c : cases) EXPECT_EQ(chart_layout::signed_percent(c.percent), c.text);
}

TEST(ChartFile, AFailedCloseIsReportedWithTheFile) {
    // A few bytes fit the stream's buffer, so the write succeeds and only the close sees the
    // full device.
    try {
        write_text_file("/dev/full", "<svg/>");
        FAIL() << "no error";
    } catch (const OutputError& error) {
        EXPECT_STREQ(error.what(), "/dev/full: cannot write: No space left on device");
    }
}

}  // namespace
}  // namespace kexbench::report
