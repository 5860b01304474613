// The continuous-benchmarking formats on sweeps, comparisons and instruction counts, and the
// repository's one percentile on samples whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analysis/instruction_counts.hpp"
#include "formats/percentile.hpp"
#include "output/format_list.hpp"
#include "output/report_output.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

const Json& entry_named(const Json& list, const std::string& name);

// Two counts, the second with a spread, so that the bounds are the runs' fewest and most.
InstructionSummary two_counts(std::uint64_t extra) {
    return summarise_instructions({{3, {1000 + extra, 1000 + extra, 1000 + extra}},
                                   {4, {2000 + extra, 2010 + extra, 2000 + extra}},
                                   {5, {3400 + extra, 3400 + extra, 3400 + extra}}});
}

TEST(BenchmarkFormats, InstructionCountsGiveTheMedianWithTheRunsRangeAndTheModel) {
    InstructionSide side;
    side.folder = "a";
    side.crypto = "libsodium 1.0.18";
    const Json bmf =
        Json::parse(format_named(OutputFormat{"bmf"}).instruction_sweep(side, two_counts(0)));
    EXPECT_EQ(bmf["kexbench/N=4"]["instructions"],
              (Json{{"value", 2000.0}, {"lower_value", 2000}, {"upper_value", 2010}}));
    EXPECT_EQ(bmf["kexbench/N=3"]["instructions"]["lower_value"], 1000);
    ASSERT_TRUE(bmf.contains("kexbench/b"));
    EXPECT_TRUE(bmf["kexbench/b"]["instructions"]["value"].is_number());

    const Json list = Json::parse(
        format_named(OutputFormat{"github-benchmark"}).instruction_sweep(side, two_counts(0)));
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 5u);  // three counts, a and b
    EXPECT_EQ(list[1]["name"], "kexbench/N=4 instructions");
    EXPECT_EQ(list[1]["unit"], "instructions");
    EXPECT_EQ(list[1]["range"], "2000 .. 2010");
    EXPECT_NE(list[1]["extra"].get<std::string>().find("libsodium 1.0.18"), std::string::npos);
}

TEST(BenchmarkFormats, InstructionComparisonsGiveBAndTheChange) {
    InstructionSide a, b;
    a.folder = "a";
    b.folder = "b";
    const InstructionComparison comparison = compare_instructions(two_counts(0), two_counts(100));
    const Json bmf =
        Json::parse(format_named(OutputFormat{"bmf"}).instruction_comparison(a, b, comparison));
    EXPECT_EQ(bmf["kexbench/N=3"]["instructions"]["value"], 1100.0);
    EXPECT_EQ(bmf["kexbench/N=3"]["change_percent"]["value"], comparison.rows[0].change_percent);
    EXPECT_NEAR(bmf["kexbench/N=3"]["change_percent"]["value"].get<double>(), 10.0, 1e-9);
    EXPECT_EQ(bmf["kexbench/geomean"]["ratio"]["value"], *comparison.geomean_ratio);
    ASSERT_TRUE(comparison.b.model);
    EXPECT_EQ(bmf["kexbench/b"]["instructions"]["value"], comparison.b.model->derivation);

    const Json list = Json::parse(
        format_named(OutputFormat{"github-benchmark"}).instruction_comparison(a, b, comparison));
    ASSERT_EQ(list.size(), 5u);  // B's three counts, b and a
    for (const Json& entry : list) EXPECT_EQ(entry["unit"], "instructions") << entry["name"];
    const std::string extra = entry_named(list, "kexbench/N=3 instructions")["extra"];
    EXPECT_NE(extra.find("\nchange: +10.00% in B, changed"), std::string::npos) << extra;
    EXPECT_NE(extra.find("kexbench/geomean change: +"), std::string::npos) << extra;
}

// A side of `sweeps` sweeps of one build, whose contexts name its library.
SideContext side_of(const std::string& crypto, std::size_t sweeps, double hz) {
    SideContext side;
    for (std::size_t i = 0; i < sweeps; ++i) {
        RunContext context;
        context.crypto = crypto;
        context.cpu = "Test CPU";
        side.sweeps.push_back({crypto + "/" + std::to_string(i + 1), context});
    }
    side.counter_hz = hz;
    return side;
}

// Two counts and a model whose b and a have intervals of their own.
SweepReport two_count_report(bool trustworthy) {
    SweepReport report;
    report.folder = "a";
    report.sweeps = 1;
    CountSummary three;
    three.parties = 3;
    three.estimate = 900;
    three.estimate_ci = Interval{880, 920};
    CountSummary four = three;
    four.parties = 4;
    four.estimate = 1600;
    four.estimate_ci = Interval{1580, 1620};
    report.counts = {three, four};
    ModelSummary model;
    model.fit.derivation = 100;
    model.fit.key_generation_per_party = 200;
    model.derivation_ci = Interval{95, 105};
    model.key_generation_ci = Interval{150, 250};
    model.trustworthy = trustworthy;
    if (!trustworthy) model.distrust_reasons = {"R^2 0.9000 is below 0.990"};
    report.model = model;
    return report;
}

// B 2 % above A at N = 3, judged by pairs; b 3 % above and a 1 % below A's.
SweepComparison two_count_comparison() {
    SweepComparison comparison;
    comparison.judged = Judged::pairs;
    CountComparison row;
    row.parties = 3;
    row.estimate_a = 1000;
    row.estimate_b = 1020;
    row.change_percent = 2.0;
    row.change_ci_percent = Interval{1.5, 2.5};
    row.significant = true;
    comparison.counts = {row};
    comparison.geomean_ratio = 1.02;
    comparison.geomean_ci = Interval{1.015, 1.025};
    comparison.geomean_estimate_b = 1020;
    comparison.geomean_counts = {3};
    comparison.derivation_ratio = 1.03;
    comparison.derivation_ratio_ci = Interval{1.01, 1.05};
    comparison.key_generation_ratio = 0.99;
    comparison.key_generation_ratio_ci = Interval{0.98, 1.0};
    return comparison;
}

ReportContext comparison_context(Unit unit) {
    ReportContext context;
    context.unit = unit;
    context.sides = {side_of("libsodium 1.0.18", 1, 1e9), side_of("Monocypher 4.0.2", 1, 2e9)};
    return context;
}

const Json& entry_named(const Json& list, const std::string& name) {
    for (const Json& entry : list)
        if (entry["name"] == name) return entry;
    static const Json none;
    ADD_FAILURE() << "no entry " << name << " in " << list.dump(2);
    return none;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST(BenchmarkFormats, ASweepGivesEachFigureWithItsOwnInterval) {
    ReportContext context;
    context.unit = Unit::core_cycles;
    context.sides = {side_of("libsodium 1.0.18", 1, 1e9)};
    const Json bmf = Json::parse(
        render_sweep_report(two_count_report(true), OutputFormat{"bmf"}, false, context));
    EXPECT_EQ(bmf["kexbench/N=4"]["core_cycles"],
              (Json{{"value", 1600.0}, {"lower_value", 1580.0}, {"upper_value", 1620.0}}));
    EXPECT_EQ(bmf["kexbench/b"]["core_cycles"],
              (Json{{"value", 100.0}, {"lower_value", 95.0}, {"upper_value", 105.0}}));
    EXPECT_EQ(bmf["kexbench/a"]["core_cycles"],
              (Json{{"value", 200.0}, {"lower_value", 150.0}, {"upper_value", 250.0}}));
}

// Each unit is its own series on a service: core cycles never share a name or unit with ticks.
TEST(BenchmarkFormats, EachUnitNamesItsOwnMeasureAndUnit) {
    struct Case {
        Unit unit;
        const char* measure;
        const char* unit_text;
        double value;
    };
    for (const Case& c : {Case{Unit::core_cycles, "core_cycles", "core cycles", 1600},
                          Case{Unit::cycles, "cycles", "cycles", 1600},
                          Case{Unit::time, "seconds", "s", 1600 / 1e9}}) {
        ReportContext context;
        context.unit = c.unit;
        context.sides = {side_of("libsodium 1.0.18", 1, 1e9)};
        const Json list = Json::parse(render_sweep_report(
            two_count_report(true), OutputFormat{"github-benchmark"}, false, context));
        const Json& entry = entry_named(list, std::string("kexbench/N=4 ") + c.measure);
        EXPECT_EQ(entry["unit"], c.unit_text) << c.measure;
        EXPECT_DOUBLE_EQ(entry["value"].get<double>(), c.value) << c.measure;
    }
}

// The report says "do not quote a and b": a service must not chart or alert on them either.
TEST(BenchmarkFormats, AnUntrustworthyModelIsLeftOutAndSaidSo) {
    ReportContext context;
    context.unit = Unit::core_cycles;
    context.sides = {side_of("libsodium 1.0.18", 1, 1e9)};
    const SweepReport report = two_count_report(false);
    const Json bmf = Json::parse(render_sweep_report(report, OutputFormat{"bmf"}, false, context));
    EXPECT_FALSE(bmf.contains("kexbench/b"));
    EXPECT_FALSE(bmf.contains("kexbench/a"));
    EXPECT_TRUE(bmf.contains("kexbench/N=3"));
    const Json list =
        Json::parse(render_sweep_report(report, OutputFormat{"github-benchmark"}, false, context));
    ASSERT_EQ(list.size(), 2u);  // the two counts
    for (const Json& entry : list)
        EXPECT_NE(entry["extra"].get<std::string>().find("NOT TRUSTWORTHY (R^2 0.9000"),
                  std::string::npos);

    SweepComparison comparison = two_count_comparison();
    comparison.models_trustworthy = false;
    const Json compared = Json::parse(render_comparison_report(
        comparison, "a", "b", OutputFormat{"bmf"}, comparison_context(Unit::cycles)));
    EXPECT_FALSE(compared.contains("kexbench/b"));
    EXPECT_FALSE(compared.contains("kexbench/a"));
    EXPECT_TRUE(compared.contains("kexbench/geomean"));
}

// The action alerts on this run's value over the last run's: only B's cost means a change
// there, so the entries are B's figures (in B's own seconds) and the changes are words.
TEST(BenchmarkFormats, AComparisonGivesBsFiguresAndTheChangesInWords) {
    const SweepComparison comparison = two_count_comparison();
    const ReportContext context = comparison_context(Unit::time);
    const Json bmf =
        Json::parse(render_comparison_report(comparison, "a", "b", OutputFormat{"bmf"}, context));
    EXPECT_DOUBLE_EQ(bmf["kexbench/N=3"]["seconds"]["value"].get<double>(), 1020 / 2e9);
    EXPECT_DOUBLE_EQ(bmf["kexbench/geomean"]["seconds"]["value"].get<double>(), 1020 / 2e9);
    EXPECT_EQ(bmf["kexbench/N=3"]["change_percent"],
              (Json{{"value", 2.0}, {"lower_value", 1.5}, {"upper_value", 2.5}}));
    EXPECT_EQ(bmf["kexbench/b"]["ratio"]["value"], 1.03);

    const Json list = Json::parse(
        render_comparison_report(comparison, "a", "b", OutputFormat{"github-benchmark"}, context));
    std::vector<std::string> names;
    for (const Json& entry : list) names.push_back(entry["name"]);
    EXPECT_EQ(names,
              (std::vector<std::string>{"kexbench/N=3 seconds", "kexbench/geomean seconds"}));
    const std::string count = entry_named(list, "kexbench/N=3 seconds")["extra"];
    EXPECT_NE(count.find("change: +2.00% in B (95% interval +1.50% .. +2.50%), changed"),
              std::string::npos)
        << count;
    // b and a have no figure of B here: their changes go with every entry.
    EXPECT_NE(count.find("kexbench/b change: +3.00% in B (95% interval +1.00% .. +5.00%)"),
              std::string::npos)
        << count;
    const std::string geomean = entry_named(list, "kexbench/geomean seconds")["extra"];
    EXPECT_NE(geomean.find("change: +2.00% in B (95% interval +1.50% .. +2.50%)"),
              std::string::npos)
        << geomean;
    EXPECT_EQ(occurrences(geomean, "change: +2.00%"), 1u) << geomean;
}

// "extra" names each side's library once, A's as A's and B's as B's, and how it was judged.
TEST(BenchmarkFormats, ExtraNamesEachSidesContextOnceAndHowItWasJudged) {
    ReportContext context = comparison_context(Unit::cycles);
    context.sides = {side_of("libsodium 1.0.18", 3, 1e9), side_of("Monocypher 4.0.2", 2, 1e9)};
    const Json list = Json::parse(render_comparison_report(
        two_count_comparison(), "a", "b", OutputFormat{"github-benchmark"}, context));
    ASSERT_FALSE(list.empty());
    const std::string extra = list[0]["extra"];
    EXPECT_EQ(occurrences(extra, "A crypto: libsodium 1.0.18"), 1u) << extra;
    EXPECT_EQ(occurrences(extra, "B crypto: Monocypher 4.0.2"), 1u) << extra;
    EXPECT_EQ(occurrences(extra, "crypto:"), 2u) << extra;
    EXPECT_NE(extra.find("\njudged: pairs\n"), std::string::npos) << extra;
}

TEST(BenchmarkFormats, EveryListedFormatIsFoundByItsName) {
    for (const FormatEntry& entry : output_formats())
        EXPECT_EQ(find_format(entry.name), &entry.format) << entry.name;
    EXPECT_EQ(find_format("xml"), nullptr);
}

// numpy.percentile(..., method="linear") gives these (kexbench::, not the report's whole-percent
// wrapper of the same name).
TEST(Percentile, MatchesLinearInterpolationBetweenClosestRanks) {
    const std::vector<double> values{1, 2, 4, 8, 16};
    EXPECT_DOUBLE_EQ(kexbench::percentile(values, 0), 1);
    EXPECT_DOUBLE_EQ(kexbench::percentile(values, 50), 4);
    EXPECT_DOUBLE_EQ(kexbench::percentile(values, 90), 12.8);
    EXPECT_DOUBLE_EQ(kexbench::percentile(values, 100), 16);
    EXPECT_DOUBLE_EQ(kexbench::percentile({16, 1, 8, 4, 2}, 25), 2);  // unsorted input
    EXPECT_TRUE(std::isnan(kexbench::percentile({}, 50)));
    const std::vector<std::uint64_t> counts{10, 20, 30, 40};
    EXPECT_EQ(kexbench::percentile_of_sorted(counts, 95), 38.5L);
    EXPECT_EQ(kexbench::percentile_of_sorted(counts, 12.5), 13.75L);  // a fractional percent
    // Near 2^64, where a double would lose the units.
    const std::vector<std::uint64_t> huge{UINT64_MAX - 3, UINT64_MAX - 1};
    EXPECT_EQ(static_cast<std::uint64_t>(kexbench::percentile_of_sorted(huge, 50)), UINT64_MAX - 2);
}

}  // namespace
}  // namespace kexbench::report
