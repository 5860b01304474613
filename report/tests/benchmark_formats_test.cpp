// The continuous-benchmarking formats on instruction counts, and the repository's one percentile
// on samples whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <vector>

#include "analysis/instruction_counts.hpp"
#include "formats/percentile.hpp"
#include "output/format_list.hpp"
#include "output/report_output.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::ordered_json;

// Two counts, the second with a spread, so that the bounds are the runs' fewest and most.
InstructionSummary two_counts(std::uint64_t extra) {
    return summarize_instructions({{3, {1000 + extra, 1000 + extra, 1000 + extra}},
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
