/*
 * Checks what the report renderers write for one sweep, a set of sweeps and a comparison, as text,
 * Markdown, CSV and JSON. Most tests build sweeps with chosen costs, pass them through
 * summarise_sweep, summarise_side, compare_sweeps or compare_sides, render the result and read the
 * output back. Where a wording depends on figures that are hard to reach with real runs, the test
 * overwrites fields of the computed comparison before rendering it. The helpers at the top undo
 * wrapping and alignment, so that sentences can be searched for whole.
 */
#include "output/report_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/student_t.hpp"
#include "common/number_format.hpp"
#include "noisy_sweeps.hpp"
#include "output/chart.hpp"
#include "output/comparison_table.hpp"
#include "output/count_statistics.hpp"

namespace kexbench::report {
namespace {

using Json = nlohmann::json;

// std::getline drops the line feed and the loop drops a carriage return before it, so both kinds
// of line ending give the same lines. Blank lines are kept, which tests that address lines by
// index rely on; a final line break adds no empty line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Text with its wrapped lines joined again: each "\n  " continuation becomes a space.
std::string unwrapped(const std::string& text) {
    // A match covers three characters: one space is written, i moves on by two and the loop's own
    // step makes the third. "a\n  b" becomes "a b"; a deeper indent keeps its extra spaces. Near
    // the end, compare sees a shorter piece that cannot match, so it never reads past the text.
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "\n  ") == 0) {
            joined += ' ';
            i += 2;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

// Text with every run of spaces and line breaks made one space: wrapped lines and aligned
// columns read as sentences.
std::string squeezed(const std::string& text) {
    // A space is skipped when the output is empty or already ends in one, so leading space
    // disappears but a trailing run leaves one: "  a \n b " becomes "a b ".
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : c;
    }
    return out;
}

// Starts with one cell, so the result has one cell more than the line has commas: "a,,b" gives
// three and an empty line gives one. Quotes have no special meaning here, so a quoted cell with a
// comma in it would be split in two.
std::vector<std::string> csv_cells(const std::string& line) {
    std::vector<std::string> cells(1);
    for (const char c : line) {
        if (c == ',')
            cells.emplace_back();
        else
            cells.back().push_back(c);
    }
    return cells;
}

// Takes ordered_json because the default json type sorts its keys; only the ordered type shows the
// order in which the report wrote them.
std::vector<std::string> keys_of(const nlohmann::ordered_json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// The headline keys, then the per-count statistics in their table's order (docs/report.md
// lists them, which the reference_keys test checks).
std::vector<std::string> with_statistics(std::vector<std::string> keys) {
    // The expected keys come from count_statistics() itself, so a statistic added to that table is
    // expected in the JSON and the CSV without a change here.
    for (const StatisticRow& row : count_statistics()) keys.push_back(row.key);
    return keys;
}
// Built in a lambda because no_estimate stands after the statistics, whose number is known only
// when count_statistics() is called.
const std::vector<std::string> kCountKeys = [] {
    std::vector<std::string> keys =
        with_statistics({"parties", "estimate", "estimate_ci", "steady"});
    keys.push_back("no_estimate");
    return keys;
}();
// CSV has no arrays, so the estimate's interval takes two columns here and one key in JSON. There
// is no no_estimate column.
const std::vector<std::string> kCsvCountKeys =
    with_statistics({"parties", "estimate", "estimate_ci_low", "estimate_ci_high", "steady"});
// The keys of one comparison row in JSON, in the order written; the change's interval is a single
// key holding an array or null.
const std::vector<std::string> kComparisonKeys{"parties",           "estimate_a",  "estimate_b",
                                               "median_a",          "median_b",    "change_percent",
                                               "change_ci_percent", "significant", "steady"};
// The same row with the interval split in two. Tests below use these positions: 5 is the change, 6
// and 7 its bounds, 8 the significance and 9 the steadiness.
const std::vector<std::string> kCsvComparisonKeys{"parties",
                                                  "estimate_a",
                                                  "estimate_b",
                                                  "median_a",
                                                  "median_b",
                                                  "change_percent",
                                                  "change_ci_low_percent",
                                                  "change_ci_high_percent",
                                                  "significant",
                                                  "steady"};

// Three counts fit the model; the single run of N = 1 has no standard deviation and no
// derivation; the top value checks that raw figures keep all 64 bits.
class SweepOutput : public ::testing::Test {
  protected:
    // The folder's name holds a '|' so that the Markdown test can see it escaped. Of the six runs
    // of N = 3, 50000 is the far outlier, which must leave the p1 estimate alone.
    Sweep sweep{"results|a",
                {{1, {std::numeric_limits<std::uint64_t>::max()}},
                 {3, {600, 610, 620, 630, 640, 50000}},
                 {4, {1100, 1200}}}};
    // Initialised from sweep, so it must be declared after it. It is computed once: a test that
    // changes sweep has to summarise it again.
    SweepReport report = summarise_sweep(sweep);
};

TEST_F(SweepOutput, JsonHasTheDocumentedKeysAndRawNumbers) {
    const auto json =
        nlohmann::ordered_json::parse(render_sweep_report(report, OutputFormat::json));
    EXPECT_EQ(keys_of(json), (std::vector<std::string>{"schema", "sweeps", "counts", "model"}));
    EXPECT_EQ(json["schema"], 3);
    EXPECT_EQ(json["sweeps"], 1);
    ASSERT_EQ(json["counts"].size(), 3u);
    for (const auto& count : json["counts"]) EXPECT_EQ(keys_of(count), kCountKeys);
    const auto& one = json["counts"][0];
    // Read as a 64-bit integer on purpose: a double has 53 bits of precision and would round this
    // value up to 2^64.
    EXPECT_EQ(one["max"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(one["stddev"].is_null());
    EXPECT_TRUE(one["cov_percent"].is_null());
    // One party makes 1 * 0 = 0 derivations, so there is nothing to divide by and the figure is
    // null.
    EXPECT_TRUE(one["median_per_derivation"].is_null());
    const auto& three = json["counts"][1];
    EXPECT_EQ(three["runs"], 6);
    EXPECT_EQ(three["median"], 625.0);
    // The median of the six runs is the mean of the middle two, 620 and 630, and three parties
    // make 3 * 2 = 6 derivations.
    EXPECT_EQ(three["median_per_derivation"], 625.0 / 6);
    EXPECT_EQ(three["far_outliers"], 1);
    EXPECT_EQ(three["estimate"], 600.5);  // p1: 600 + 5 / 100 of the way to 610
    EXPECT_EQ(three["steady"], true);
    EXPECT_EQ(keys_of(json["model"]),
              (std::vector<std::string>{
                  "statistic", "key_generation_per_party", "key_generation_per_party_ci",
                  "derivation", "derivation_ci", "r2", "max_residual_percent", "trustworthy"}));
    // The model is fitted to the same p1 estimates that the counts show, not to their medians.
    EXPECT_EQ(json["model"]["statistic"], "p1");
}

// Each coefficient's interval is its own, around it: a = 30k and b = 110k, each count 1 % off
// the model one way or the other.
TEST(SweepJson, EachCoefficientCarriesItsOwnInterval) {
    // The alternating 1 % leaves residuals for the fit. With costs exactly on the model the
    // intervals would have practically no width, and the strict comparisons below could not be
    // relied on.
    const SweepReport report =
        summarise_sweep(testing::constant_sweep({3, 4, 5, 6, 7, 8, 9, 10}, [](unsigned n) {
            return (30e3 * n + 110e3 * n * (n - 1.0)) * (n % 2 == 0 ? 1.01 : 0.99);
        }));
    const auto json = Json::parse(render_sweep_report(report, OutputFormat::json));
    const auto& model = json["model"];
    // The two values lie far apart, near 30k and 110k, so intervals exchanged between the
    // coefficients would not enclose them.
    for (const auto& [value, ci] :
         {std::pair{"key_generation_per_party", "key_generation_per_party_ci"},
          std::pair{"derivation", "derivation_ci"}}) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(model[ci].is_array());
        EXPECT_LT(model[ci][0].get<double>(), model[value].get<double>());
        EXPECT_GT(model[ci][1].get<double>(), model[value].get<double>());
    }
}

// A comparison row's steadiness and significance are two facts, each in its own key.
TEST(ComparisonJson, RowsKeepSteadinessAndSignificanceApart) {
    const auto cost = [](unsigned n) { return testing::model_cost(n); };
    // Both sides are the same sweep, so the comparison itself says nothing of interest; it only
    // supplies rows whose two flags are then set by hand.
    SweepComparison c = compare_sweeps(testing::constant_sweep({3, 4, 5}, cost),
                                       testing::constant_sweep({3, 4, 5}, cost));
    // The first two rows get opposite pairs of flags. If one key were derived from the other, or
    // the two were exchanged, a row would come out wrong.
    c.counts[0].significant = true;
    c.counts[0].steady = false;
    c.counts[1].significant = false;
    c.counts[1].steady = true;
    const auto json = Json::parse(render_comparison_report(c, "a", "b", OutputFormat::json));
    EXPECT_EQ(json["comparison"][0]["significant"], true);
    EXPECT_EQ(json["comparison"][0]["steady"], false);
    EXPECT_EQ(json["comparison"][1]["significant"], false);
    EXPECT_EQ(json["comparison"][1]["steady"], true);

    // Each side's number of sweeps under its own key.
    const auto sets = Json::parse(render_comparison_report(
        compare_sides(testing::sweep_set_of({testing::constant_sweep({3, 4, 5}, cost),
                                             testing::constant_sweep({3, 4, 5}, cost)}),
                      testing::sweep_set_of({testing::constant_sweep({3, 4, 5}, cost)})),
        "a", "b", OutputFormat::json));
    // The sides have different numbers of sweeps, so keys that took each other's value would show.
    EXPECT_EQ(sets["sweeps_a"], 2);
    EXPECT_EQ(sets["sweeps_b"], 1);
}

TEST_F(SweepOutput, JsonModelIsNullWithTooFewCounts) {
    // Dropping N = 4 leaves N = 1 and 3, one count short of the three the model needs. The sweep
    // is summarised again because the fixture's report still holds the fit of all three.
    sweep.results.pop_back();
    const auto json = Json::parse(render_sweep_report(summarise_sweep(sweep), OutputFormat::json));
    EXPECT_TRUE(json["model"].is_null());
}

TEST_F(SweepOutput, CsvHasAHeaderAndOneFullRowPerCount) {
    const auto lines = lines_of(render_sweep_report(report, OutputFormat::csv));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(csv_cells(lines[0]), kCsvCountKeys);
    // The header is among these lines, so header and rows must agree on the number of cells, empty
    // ones included.
    for (const std::string& line : lines) EXPECT_EQ(csv_cells(line).size(), kCsvCountKeys.size());
    // Cells by their column's key, so that a statistic added to the table moves none of them.
    const auto cell = [&](std::size_t line, const std::string& key) {
        // If the key is not found, the index equals the number of cells and at() throws, so a
        // misspelt key fails instead of reading another column.
        const auto at = std::find(kCsvCountKeys.begin(), kCsvCountKeys.end(), key);
        return csv_cells(lines[line]).at(static_cast<std::size_t>(at - kCsvCountKeys.begin()));
    };
    EXPECT_EQ(cell(1, "parties"), "1");
    // The integer is written out in full; passing through a double would change its last digits.
    EXPECT_EQ(cell(1, "max"), "18446744073709551615");
    EXPECT_EQ(cell(1, "stddev"), "");  // undefined
    EXPECT_EQ(cell(2, "estimate"), "600.5");
    EXPECT_EQ(cell(2, "steady"), "true");
    // A whole number is written without a decimal point, although the median is computed as a
    // fraction.
    EXPECT_EQ(cell(2, "median"), "625");
    EXPECT_EQ(cell(3, "estimate"), "1101");  // 1100 + 1 / 100 of the way to 1200
}

TEST_F(SweepOutput, MarkdownIsOneWellFormedTableAndTheModel) {
    const std::string markdown = render_sweep_report(report, OutputFormat::markdown);
    std::vector<std::string> rows;
    for (const std::string& line : lines_of(markdown))
        if (!line.empty() && line.front() == '|') rows.push_back(line);
    ASSERT_EQ(rows.size(), 2u + 3u);  // header, alignment row, counts
    // The alignment row may hold only bars, dashes, colons and spaces; any other character would
    // stop Markdown from reading the lines as a table.
    EXPECT_EQ(rows[1].find_first_not_of("|-: "), std::string::npos) << rows[1];
    for (const std::string& row : rows) {
        EXPECT_EQ(row.back(), '|');
        // Six bars enclose five columns. The count includes escaped bars, so a cell with a '|' in
        // its text would fail here as well.
        EXPECT_EQ(std::count(row.begin(), row.end(), '|'), 6) << row;
    }
    // An unescaped '|' in a folder's name could be read as a column border, so the report must put
    // a backslash before it.
    EXPECT_NE(markdown.find("results\\|a"), std::string::npos) << "folder name escaped";
    EXPECT_NE(markdown.find("- one derivation (b): "), std::string::npos);
}

TEST_F(SweepOutput, TextIsAlignedAndEndsWithTheModel) {
    const auto lines = lines_of(render_sweep_report(report, OutputFormat::text));
    // Title, blank, header, three counts: right-aligned columns end in the same place.
    ASSERT_GE(lines.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(lines[i].size(), lines[2].size()) << lines[i];
    const std::string text = render_sweep_report(report, OutputFormat::text);
    EXPECT_NE(text.find("key generation per party (a):"), std::string::npos);
    EXPECT_NE(text.find("R^2:"), std::string::npos);
}

TEST_F(SweepOutput, TextSaysPlainlyWhenTheModelCannotBeFitted) {
    // N = 1 and 3 remain, which gives the "this side has 2" of the message.
    sweep.results.pop_back();
    const std::string text = render_sweep_report(summarise_sweep(sweep), OutputFormat::text);
    EXPECT_NE(text.find("not fitted: it needs at least 3 party counts, and this side has 2"),
              std::string::npos)
        << text;
}

// A count whose runs all read 0 says so, and the model is fitted without it: the exact model of
// the other counts comes back, in every format.
TEST(ZeroCount, IsNamedAndTheModelIsFittedWithoutIt) {
    const auto cost = [](unsigned n) { return testing::model_cost(n); };
    Sweep sweep = testing::constant_sweep({3, 4, 5, 6, 7, 8}, cost);
    // The runs are set to 0 but the count stays in the sweep. This is a different case from a
    // count that is absent, and the notes further down must tell the two apart.
    sweep.results[4].cycles.assign(sweep.results[4].cycles.size(), 0);  // N = 7
    const SweepReport report = summarise_sweep(sweep);
    // The fit works without N = 7, and the report keeps a list of what was left out, from which
    // the notes can name it.
    EXPECT_EQ(report.unfitted_counts, (std::vector<unsigned>{7}));
    ASSERT_TRUE(report.model);
    // The sweep's own fit gives the other counts their intervals.
    EXPECT_TRUE(report.counts[0].estimate_ci);
    // The same costs with N = 7 never measured. Leaving the zero count out must give the same fit
    // as not having it, up to rounding.
    const Sweep clean = testing::constant_sweep({3, 4, 5, 6, 8}, cost);
    const SweepReport expected = summarise_sweep(clean);
    EXPECT_NEAR(report.model->fit.derivation / expected.model->fit.derivation, 1, 1e-12);
    const std::string text = unwrapped(render_sweep_report(report, OutputFormat::text));
    // The note about N = 7 must not come with the claim that the model was not fitted, since five
    // usable counts remain.
    EXPECT_EQ(text.find("not fitted"), std::string::npos) << text;
    EXPECT_NE(text.find("N = 7 left out: its estimate is 0 cycles, which no key setup costs"),
              std::string::npos)
        << text;
    const auto json = Json::parse(render_sweep_report(report, OutputFormat::json));
    EXPECT_FALSE(json["model"].is_null());

    // With too few counts above 0 the model is not fitted, and the message says why.
    Sweep two = testing::constant_sweep({3, 4, 5}, cost);
    // Zeroing N = 3 leaves only 4 and 5 above 0. Three counts are present, so the message has to
    // say "with an estimate above 0" for its number 2 to make sense.
    two.results[0].cycles.assign(two.results[0].cycles.size(), 0);
    const std::string unfitted =
        unwrapped(render_sweep_report(summarise_sweep(two), OutputFormat::text));
    EXPECT_NE(unfitted.find("not fitted: it needs at least 3 party counts with an estimate above "
                            "0, and this side has 2; N = 3 left out"),
              std::string::npos)
        << unfitted;

    // In a comparison the count is there: the geomean note says what is wrong with it.
    const SweepComparison comparison =
        compare_sides(testing::sweep_set_of({sweep, sweep}),
                      testing::sweep_set_of({testing::constant_sweep({3, 4, 5, 6, 7, 8}, cost),
                                             testing::constant_sweep({3, 4, 5, 6, 7, 8}, cost)}));
    // A geometric mean works on the logarithms of the ratios, and an estimate of 0 gives no usable
    // ratio, so N = 7 cannot take part.
    EXPECT_EQ(comparison.geomean_counts, (std::vector<unsigned>{3, 4, 5, 6, 8}));
    const std::string compared =
        unwrapped(render_comparison_report(comparison, "a", "b", OutputFormat::text));
    // N = 7 is in each of the four sweeps, so the wording for a count that a sweep lacks would be
    // false here.
    EXPECT_EQ(compared.find("missing from a sweep"), std::string::npos) << compared;
    EXPECT_NE(compared.find("(N = 7 with an estimate of 0 cycles, which no key setup costs"),
              std::string::npos)
        << compared;
    // Checked with ASSERT because the next line dereferences it. Both sides have the same costs in
    // the counts that are fitted, hence a ratio of 1.
    ASSERT_TRUE(comparison.derivation_ratio);
    EXPECT_NEAR(*comparison.derivation_ratio, 1, 1e-9);
}

// An interval whose bounds say nothing, or that could not be computed, is said in words in every
// format; a change that rounds to 0.00% is no change, without a sign.
TEST(ComparisonIntervals, UnboundedOrMissingIntervalsAreSaidInWords) {
    const auto cost = [](unsigned n) { return testing::model_cost(n); };
    // The two sides are identical, so the comparison is complete and valid; the figures that
    // matter are then overwritten to reach each wording.
    SweepComparison c = compare_sweeps(testing::constant_sweep({3, 4, 5, 6}, cost),
                                       testing::constant_sweep({3, 4, 5, 6}, cost));
    // A ratio of 0.0538 is a change of (0.0538 - 1) * 100 = -94.62 %, written as "94.62% less".
    // The bounds below it are 34 powers of ten apart, so as numbers they would say nothing.
    c.derivation_ratio = 0.0538;
    c.derivation_ratio_ci = Interval{1e-9, 1.8e25};
    c.key_generation_ratio = 0.4322;
    // An interval that could not be computed is an empty optional with the reason beside it. This
    // differs from the unbounded one above, which exists but is too wide to show.
    c.key_generation_ratio_ci.reset();
    c.key_generation_no_interval = "sweep 2 of B has a <= 0 in its own fit, which has no log";
    // 1.00001 is a change of 0.001 %, which two decimals round to 0.00% without a sign. The bounds
    // 0.9999 and 1.0002 become -0.01% and +0.02%, so signs stay where something is left after
    // rounding.
    c.geomean_ratio = 1.00001;
    c.geomean_ci = Interval{0.9999, 1.0002};
    c.geomean_significant = false;
    const std::string unbounded = "one derivation (b) costs 94.62% less in B (interval unbounded)";
    const std::string missing =
        "key generation per party (a) costs 56.78% less in B (no interval: sweep 2 of B has a <= "
        "0 in its own fit, which has no log)";
    // Both the padding of the table's columns and the wrapping of the sentences have to go before
    // either can be matched as one string.
    const std::string text = squeezed(render_comparison_report(c, "a", "b", OutputFormat::text));
    EXPECT_NE(text.find(unbounded), std::string::npos) << text;
    EXPECT_NE(text.find(missing), std::string::npos) << text;
    EXPECT_NE(text.find("geomean 1.518M 1.518M ~ 0.00% -0.01% .. +0.02%"), std::string::npos)
        << text;
    const std::string markdown = render_comparison_report(c, "a", "b", OutputFormat::markdown);
    // Searched as rendered, without joining lines, so the list item has to stand on one line.
    EXPECT_NE(markdown.find("- " + unbounded), std::string::npos) << markdown;
    EXPECT_NE(markdown.find("- key generation per party (a) costs 56.78% less in B (no interval"),
              std::string::npos)
        << markdown;
    const auto csv = lines_of(render_comparison_report(c, "a", "b", OutputFormat::csv));
    // The row is found by its first cell and not by its index, so the number of count rows before
    // it does not matter.
    const auto derivation = std::find_if(csv.begin(), csv.end(), [](const std::string& line) {
        return line.starts_with("derivation,");
    });
    ASSERT_NE(derivation, csv.end());
    // Cells 6 and 7 are the bounds. Both carry the word, so a reader of the CSV does not take 1e-9
    // for a measured bound.
    EXPECT_EQ(csv_cells(*derivation)[6], "unbounded");
    EXPECT_EQ(csv_cells(*derivation)[7], "unbounded");
    const auto json = Json::parse(render_comparison_report(c, "a", "b", OutputFormat::json));
    // JSON keeps the reason in a note key of its own for each interval. A usable interval, like
    // the geomean's here, has a null note.
    EXPECT_EQ(json["derivation_ratio_ci_note"], "interval unbounded");
    EXPECT_EQ(json["key_generation_ratio_ci_note"],
              "no interval: sweep 2 of B has a <= 0 in its own fit, which has no log");
    EXPECT_TRUE(json["geomean_ci_note"].is_null());

    // No geomean interval: a note says why; a ratio that rounds to no change says so.
    c.geomean_ci.reset();
    c.geomean_no_interval = "one count (N = 5) in every sweep of both sides shows no scatter";
    // 0.99999 is a change of -0.001 %, below the 0.005 % that would still show in two decimals, so
    // the sentence says "the same" rather than "less" and gives the interval of 0.98 to 1.02 as
    // -2.00% to +2.00%.
    c.derivation_ratio = 0.99999;
    c.derivation_ratio_ci = Interval{0.98, 1.02};
    const std::string again = squeezed(render_comparison_report(c, "a", "b", OutputFormat::text));
    EXPECT_NE(again.find("geomean: no interval: one count (N = 5) in every sweep of both sides "
                         "shows no scatter"),
              std::string::npos)
        << again;
    EXPECT_NE(again.find("one derivation (b) costs the same in B (a change below 0.005%; 95% "
                         "interval -2.00% .. +2.00%)"),
              std::string::npos)
        << again;
    EXPECT_EQ(
        Json::parse(render_comparison_report(c, "a", "b", OutputFormat::json))["geomean_ci_note"],
        "no interval: one count (N = 5) in every sweep of both sides shows no scatter");
}

// A span of 10^8 (10^4 either side of the centre) is the last one shown as numbers.
TEST(ComparisonIntervals, UnboundedBeyondAFactorOfTenThousandEitherSide) {
    // Exactly 1e4 / 1e-4 = 1e8 still counts as bounded; the next case, 1.0001e8, does not.
    EXPECT_FALSE(unbounded_ratio({1e-4, 1e4}));
    EXPECT_TRUE(unbounded_ratio({1e-4, 1.0001e4}));
    // What counts is the upper bound divided by the lower, not the distance from 1: 2e8 / 2 is 1e8
    // again, although the upper bound alone lies far above 1e4.
    EXPECT_FALSE(unbounded_ratio({2, 2e8}));
    // A ratio's interval with a lower bound of 0 or less has no finite factor between its ends, so
    // it is unbounded however small its upper bound. Infinity and NaN must be caught as well, and
    // a plain comparison with NaN is false.
    EXPECT_TRUE(unbounded_ratio({0, 1}));
    EXPECT_TRUE(unbounded_ratio({-1, 1}));
    EXPECT_TRUE(unbounded_ratio({1, std::numeric_limits<double>::infinity()}));
    EXPECT_TRUE(unbounded_ratio({std::nan(""), 1}));
    // With true, a positive value gets a plus sign. -0.004 rounds to zero and must show neither
    // "-" nor "+", while 0.005 rounds up to 0.01 and keeps its sign.
    EXPECT_EQ(format_percent(-0.004, true), "0.00%");
    EXPECT_EQ(format_percent(0.005, true), "+0.01%");
    EXPECT_EQ(format_percent(-0.0049), "0.00%");
}

// A has 3 and 4; B has 4 (clearly slower) and 5.
class ComparisonOutput : public ::testing::Test {
  protected:
    // p1 lies 1 % of the way along the sorted runs. Five runs give 0.01 * 4 = 0.04 of a step past
    // the lowest, hence 100.04 for N = 4 here and 202.04 in B; the three runs of N = 3 give 10.02.
    Sweep a{"a", {{3, {10, 11, 12}}, {4, {100, 101, 102, 103, 104}}}};
    Sweep b{"b", {{4, {202, 203, 204, 205, 206}}, {5, {7}}}};
    // Built from a and b, so it must stay declared after them. Only N = 4 is shared; N = 3 and N =
    // 5 are there for the one-sided lists and rows.
    SweepComparison comparison = compare_sweeps(a, b);
};

TEST_F(ComparisonOutput, JsonHasTheDocumentedKeys) {
    const auto json = nlohmann::ordered_json::parse(
        render_comparison_report(comparison, "a", "b", OutputFormat::json));
    // Parsed as ordered_json, so this compares the order of the keys as well as their names. The
    // keys stay even when their values are null.
    EXPECT_EQ(keys_of(json), (std::vector<std::string>{"schema",
                                                       "sweeps_a",
                                                       "sweeps_b",
                                                       "statistic",
                                                       "comparison",
                                                       "only_in_a",
                                                       "only_in_b",
                                                       "geomean_counts",
                                                       "geomean_ratio",
                                                       "geomean_ci",
                                                       "geomean_significant",
                                                       "schedule",
                                                       "paired",
                                                       "judged",
                                                       "derivation_ratio",
                                                       "derivation_ratio_ci",
                                                       "key_generation_ratio",
                                                       "key_generation_ratio_ci",
                                                       "geomean_ci_note",
                                                       "derivation_ratio_ci_note",
                                                       "key_generation_ratio_ci_note"}));
    EXPECT_EQ(json["schema"], 3);
    // Only the count that both sides have enters the geomean, so with one shared count its ratio
    // further down equals that count's own.
    EXPECT_EQ(json["geomean_counts"].get<std::vector<unsigned>>(), std::vector<unsigned>{4});
    ASSERT_EQ(json["comparison"].size(), 1u);
    EXPECT_EQ(keys_of(json["comparison"][0]), kComparisonKeys);
    // p1 of 100..104 is 100.04, of 202..206 202.04; one sweep per side: not judged.
    EXPECT_NEAR(json["comparison"][0]["change_percent"].get<double>(), (202.04 / 100.04 - 1) * 100,
                1e-9);
    // An interval needs scatter between sweeps, and one sweep per side has none. Significance is
    // then written as false and not as null.
    EXPECT_TRUE(json["comparison"][0]["change_ci_percent"].is_null());
    EXPECT_EQ(json["comparison"][0]["significant"], false);
    EXPECT_TRUE(json["geomean_ci"].is_null());  // one shared count: no scatter to judge by
    EXPECT_EQ(json["only_in_a"].get<std::vector<unsigned>>(), std::vector<unsigned>{3});
    EXPECT_EQ(json["only_in_b"].get<std::vector<unsigned>>(), std::vector<unsigned>{5});
    EXPECT_NEAR(json["geomean_ratio"].get<double>(), 202.04 / 100.04, 1e-12);
}

TEST_F(ComparisonOutput, CsvListsEveryCountAndTheGeometricMean) {
    const auto lines = lines_of(render_comparison_report(comparison, "a", "b", OutputFormat::csv));
    // The header, one row for each of the three counts, the geomean, and one row for each of the
    // two coefficients.
    ASSERT_EQ(lines.size(), 1u + 3u + 1u + 2u);
    EXPECT_EQ(csv_cells(lines[0]), kCsvComparisonKeys);
    for (const std::string& line : lines)
        EXPECT_EQ(csv_cells(line).size(), kCsvComparisonKeys.size());
    // Rows are not in order of N: the shared count 4 comes first, then 3, which only A has, then
    // 5, which only B has.
    const auto four = csv_cells(lines[1]);
    EXPECT_EQ((std::vector<std::string>(four.begin(), four.begin() + 5)),
              (std::vector<std::string>{"4", "100.04", "202.04", "102", "204"}));
    // The change is parsed and compared as a number, since the CSV carries it with more digits
    // than the two decimals of the text report.
    EXPECT_NEAR(std::stod(four[5]), (202.04 / 100.04 - 1) * 100, 1e-9);
    // An interval that does not exist leaves its cells empty, while the significance of a shared
    // count is still written out as false.
    EXPECT_EQ(four[6], "");
    EXPECT_EQ(four[8], "false");
    // A one-sided count has its estimate under its own side and nothing else. Even the flags are
    // empty, because there was nothing to compare, unlike the "false" of a shared count.
    EXPECT_EQ(csv_cells(lines[2]),
              (std::vector<std::string>{"3", "10.02", "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(csv_cells(lines[3]),
              (std::vector<std::string>{"5", "", "7", "", "", "", "", "", "", ""}));
    EXPECT_EQ(csv_cells(lines[4])[0], "geomean");
    // One count in common: no model on either side, so no ratios, but the rows are there.
    EXPECT_EQ(csv_cells(lines[5]),
              (std::vector<std::string>{"derivation", "", "", "", "", "", "", "", "false", ""}));
    EXPECT_EQ(csv_cells(lines[6])[0], "key_generation");
}

TEST_F(ComparisonOutput, TextAndMarkdownNameTheOneSidedCounts) {
    // Both formats for readers carry these sentences; JSON and CSV show the same facts as keys and
    // rows.
    for (const OutputFormat format : {OutputFormat::text, OutputFormat::markdown}) {
        const std::string text = render_comparison_report(comparison, "a", "b", format);
        EXPECT_NE(text.find("party counts only in A: 3"), std::string::npos) << text;
        EXPECT_NE(text.find("party counts only in B: 5"), std::string::npos) << text;
        EXPECT_NE(text.find("geomean"), std::string::npos) << text;
    }
}

// An interrupted sweep on side B lacks N = 7, 8: the geomean covers 3..6 and every format says so.
TEST(ComparisonGeomean, NamesTheCountsItCoversWhenFewerThanAll) {
    const auto cost = [](unsigned n) { return testing::model_cost(n); };
    const Sweep full = testing::constant_sweep({3, 4, 5, 6, 7, 8}, cost);
    const Sweep slower =
        testing::constant_sweep({3, 4, 5, 6, 7, 8}, [&](unsigned n) { return 1.1 * cost(n); });
    const Sweep interrupted =
        testing::constant_sweep({3, 4, 5, 6}, [&](unsigned n) { return 1.1 * cost(n); });
    // B's second sweep stops at N = 6. One sweep lacking a count is enough to take it out of the
    // geomean, even though the other three sweeps have it.
    const SweepComparison partial = compare_sides(testing::sweep_set_of({full, full}),
                                                  testing::sweep_set_of({slower, interrupted}));
    EXPECT_EQ(partial.geomean_counts, (std::vector<unsigned>{3, 4, 5, 6}));
    // B's costs are 1.1 times A's at each count, so the geomean is 1.1 whichever counts it covers;
    // only the list of counts tells the two cases apart.
    EXPECT_NEAR(*partial.geomean_ratio, 1.1, 1e-6);
    const std::string note =
        "geomean: over N = 3..6 only, the counts every sweep of both sides has (N = 7, 8 missing "
        "from a sweep)";
    // The note is longer than one line of text output, so the lines are joined before the search.
    // Markdown gets it as one unbroken list item.
    const std::string text =
        unwrapped(render_comparison_report(partial, "a", "b", OutputFormat::text));
    EXPECT_NE(text.find(note), std::string::npos) << text;
    EXPECT_NE(render_comparison_report(partial, "a", "b", OutputFormat::markdown).find("- " + note),
              std::string::npos);
    const auto json = Json::parse(render_comparison_report(partial, "a", "b", OutputFormat::json));
    EXPECT_EQ(json["geomean_counts"].get<std::vector<unsigned>>(),
              (std::vector<unsigned>{3, 4, 5, 6}));

    const SweepComparison whole =
        compare_sides(testing::sweep_set_of({full, full}), testing::sweep_set_of({slower, slower}));
    // With six counts in all four sweeps there is nothing to qualify, so the note must be absent.
    EXPECT_EQ(whole.geomean_counts.size(), 6u);
    EXPECT_EQ(render_comparison_report(whole, "a", "b", OutputFormat::text).find("geomean: over"),
              std::string::npos);
}

// "~" is a verdict: the row was judged and its interval holds 0. A row that is not judged shows
// its change and no verdict; CSV always carries the figure itself.
TEST(ComparisonVerdicts, TildeOnlyWhereARowWasJudgedUnchangedAndNeverInCsv) {
    // One sweep on each side, so no row can be judged even though the estimates differ by jitter.
    const SweepComparison one_each =
        compare_sweeps(testing::noisy_sweep(1, 1.0), testing::noisy_sweep(2, 1.0));
    const Table readable = comparison_table(one_each, CellStyle::readable, {}, {});
    // 18 counts and the geomean, which comes last.
    ASSERT_EQ(readable.rows.size(), 18u + 1u);
    // The bound leaves out that last row: the geomean follows its own rules and need not look like
    // the counts.
    for (std::size_t i = 0; i + 1 < readable.rows.size(); ++i) {
        const auto& cells = readable.rows[i];
        ASSERT_FALSE(cells[3].empty());
        // An unjudged change starts with its sign, or has none when it rounds to zero. A "~" here
        // would claim a verdict that was never reached.
        EXPECT_TRUE(cells[3][0] == '+' || cells[3][0] == '-' || cells[3] == "0.00%")
            << cells[0] << ": " << cells[3];
        // Cell 4 is the interval, shown as "-" where there is none.
        EXPECT_EQ(cells[4], "-") << cells[0];
    }

    // The same sweep four times: the ratios are exactly 1 and, with two sweeps on each side, the
    // rows are judged. The geomean row is included this time.
    const Sweep one = testing::constant_sweep({3, 4, 5}, [](unsigned n) { return 1e3 * n * n; });
    const SweepComparison same =
        compare_sides(testing::sweep_set_of({one, one}), testing::sweep_set_of({one, one}));
    for (const auto& cells : comparison_table(same, CellStyle::readable, {}, {}).rows)
        EXPECT_EQ(cells[3], "~ 0.00%") << cells[0];
    for (const SweepComparison* comparison : {&one_each, &same}) {
        const auto lines =
            lines_of(render_comparison_report(*comparison, "a", "b", OutputFormat::csv));
        // Starts at 1 to skip the header. The rows of the geomean and of the two coefficients are
        // covered too, since both comparisons have enough counts for a model.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto cells = csv_cells(lines[i]);
            EXPECT_EQ(lines[i].find('~'), std::string::npos) << lines[i];
            // std::stod throws on an empty cell or on text without a number in front, so this
            // demands a figure in the change column of each row.
            EXPECT_NO_THROW(static_cast<void>(std::stod(cells[5]))) << lines[i];
        }
    }
}

// The advice for unsteady counts fits what was run: two sets are what scripts/compare.sh makes,
// so it cannot be told to run it; a lone sweep can.
TEST(ReportText, SteadinessAdviceFitsWhatWasRun) {
    Sweep shifted = testing::noisy_sweep(3, 0.0);  // jitter only, but N = 3 doubles halfway
    // results[0] is N = 3 with 1000 runs, so its second half doubles. The drift within one count
    // is what makes it unsteady; the other 17 counts keep their jitter.
    for (std::size_t i = 500; i < 1000; ++i) shifted.results[0].cycles[i] *= 2;
    const Sweep steady = testing::noisy_sweep(4, 0.0);
    // Only one of the two sweeps drifts, so the count must be reported as unsteady when a single
    // sweep of a set is.
    const SweepSet sets = testing::sweep_set_of({shifted, steady});
    // The same drift reported in four situations. The finding stays the same and only the advice
    // changes with what has been run.
    const struct {
        const char* name;
        std::string text;
        const char* advice;
    } cases[] = {
        {"one sweep", render_sweep_report(summarise_sweep(shifted), OutputFormat::text),
         "run more sweeps, or compare with scripts/compare.sh"},
        {"a set", render_sweep_report(summarise_side(sets), OutputFormat::text),
         "the set's intervals include it; to narrow them, pin the sweeps to a quiet CPU "
         "(taskset -c), stop other load, or run more sweeps"},
        {"one sweep each",
         render_comparison_report(compare_sweeps(steady, shifted), "a", "b", OutputFormat::text),
         "or compare sets of sweeps with scripts/compare.sh"},
        {"two sets",
         render_comparison_report(compare_sides(sets, sets), "a", "b", OutputFormat::text),
         "pin the two sides to quiet CPUs (scripts/compare.sh --cpus), stop other load, or run "
         "more rounds (scripts/compare.sh --rounds)"},
    };
    for (const auto& c : cases) {
        const std::string text = unwrapped(c.text);
        // In the third case the drift is in B alone and in the fourth it is on both sides, yet N =
        // 3 is counted once.
        EXPECT_NE(text.find("1 of 18 counts unsteady (N = 3)"), std::string::npos) << c.name;
        EXPECT_NE(text.find(c.advice), std::string::npos) << c.name << ": " << text;
    }
    // The advice for two sets does name the script, for its options; what must not appear is the
    // advice to start using it.
    EXPECT_EQ(unwrapped(cases[3].text).find("compare with scripts/compare.sh"), std::string::npos);

    // Sweeps whose contexts say they ran on one CPU are not told to pin it.
    const auto on_cpus = [](const char* cpus, std::size_t sides) {
        ReportContext context;
        RunContext run;
        run.cpus = cpus;
        for (std::size_t i = 0; i < sides; ++i) {
            SideContext side;
            side.sweeps.push_back({"s", run});
            context.sides.push_back(side);
        }
        return context;
    };
    // "2-3" is a range and "1,4" a list. Both allow more than one CPU, so the sweep could still
    // move between them and the advice to pin it has to stay.
    const struct {
        const char* name;
        std::string text;
        const char* advice;  // nullptr: not pinned, the advice to pin stays
    } pinned[] = {
        {"one pinned sweep",
         render_sweep_report(summarise_sweep(shifted), OutputFormat::text, false, on_cpus("14", 1)),
         "the sweep was pinned to one CPU already: stop other load on it, run more sweeps"},
        {"one pinned sweep each",
         render_comparison_report(compare_sweeps(steady, shifted), "a", "b", OutputFormat::text,
                                  on_cpus("14", 2)),
         "the sweeps were pinned to one CPU already: stop other load on it, or compare sets"},
        {"a sweep on two CPUs",
         render_sweep_report(summarise_sweep(shifted), OutputFormat::text, false,
                             on_cpus("2-3", 1)),
         nullptr},
        {"a sweep on CPUs 1 and 4",
         render_sweep_report(summarise_sweep(shifted), OutputFormat::text, false,
                             on_cpus("1,4", 1)),
         nullptr},
    };
    for (const auto& c : pinned) {
        const std::string text = unwrapped(c.text);
        const bool told_to_pin = text.find("pin the benchmark to one CPU") != std::string::npos;
        // Checks both directions at once: a sweep on one CPU must not be told to pin, and a sweep
        // on two must be.
        EXPECT_EQ(told_to_pin, c.advice == nullptr) << c.name << ": " << text;
        if (c.advice != nullptr) {
            EXPECT_NE(text.find(c.advice), std::string::npos) << c.name << ": " << text;
        }
    }
}

// A set's classic statistics pool its runs; the heading says so, as its p1 is per sweep.
TEST(ReportText, TheDetailsOfASetSayTheyArePooled) {
    // The third argument of the calls below turns on the details. The line breaks around the
    // searched heading make sure that it is the whole line.
    const SweepSet set =
        testing::sweep_set_of({testing::noisy_sweep(1, 1.0), testing::noisy_sweep(2, 1.0)});
    EXPECT_NE(
        render_sweep_report(summarise_side(set), OutputFormat::text, true)
            .find("\nStatistics over all runs of the 2 sweeps, pooled (p1 above is per sweep, "
                  "then averaged)\n"),
        std::string::npos);
    // A lone sweep has nothing to pool, so its heading ends after "all runs".
    EXPECT_NE(render_sweep_report(summarise_sweep(set.sweeps[0]), OutputFormat::text, true)
                  .find("\nStatistics over all runs\n"),
              std::string::npos);
}

// The numbers of every "NN% interval", "NN.N % interval" or "NN% t interval" in a text; scanned
// by hand, since std::regex trips a false -Wmaybe-uninitialized in the sanitizer build.
std::vector<std::string> levels_named_before_interval(const std::string& text) {
    // Finds each " interval" and reads backwards from it: an optional " t", then '%', an optional
    // space, and the digits. In "95% t interval" the end moves from before " interval" to before "
    // t", then before '%', and leaves "95". Words such as "no interval" have no '%' there and are
    // skipped.
    std::vector<std::string> levels;
    const std::string word = " interval";
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        std::size_t end = at;
        // The length check keeps the subtraction from wrapping around, as these positions are
        // unsigned; the checks of end and begin below serve the same purpose.
        if (end >= 2 && text.compare(end - 2, 2, " t") == 0) end -= 2;
        if (end == 0 || text[end - 1] != '%') continue;
        --end;
        if (end > 0 && text[end - 1] == ' ') --end;
        const auto is_digit = [&text](std::size_t i) { return text[i] >= '0' && text[i] <= '9'; };
        std::size_t begin = end;
        while (begin > 0 && is_digit(begin - 1)) --begin;
        // A point belongs to the number only if a digit stands before it: for "99.5" the first
        // loop stops after the point and this step takes in the "99.".
        if (begin >= 2 && text[begin - 1] == '.' && is_digit(begin - 2)) {
            --begin;
            while (begin > 0 && is_digit(begin - 1)) --begin;
        }
        // Leaves out a '%' with no digits before it.
        if (begin < end && is_digit(begin)) levels.push_back(text.substr(begin, end - begin));
    }
    return levels;
}

// Every "NN% interval" a report names is the level its intervals are computed at.
TEST(ReportText, NamesTheConfidenceLevelOfItsIntervals) {
    const Sweep a = testing::noisy_sweep(1, 1.0), b = testing::noisy_sweep(2, 1.0);
    const SweepSet set = testing::sweep_set_of({a, b});
    std::vector<std::string> outputs;
    // Only the formats written in sentences are scanned, each for a sweep, a set, a comparison of
    // sweeps and a comparison of sets.
    for (const OutputFormat format : {OutputFormat::text, OutputFormat::markdown}) {
        outputs.push_back(render_sweep_report(summarise_sweep(a), format));
        outputs.push_back(render_sweep_report(summarise_side(set), format));
        outputs.push_back(render_comparison_report(compare_sweeps(a, b), "a", "b", format));
        outputs.push_back(render_comparison_report(compare_sides(set, set), "a", "b", format));
    }
    // An empty chart is enough here, as only its fixed wording is of interest.
    outputs.push_back(render_chart_svg(ChartData{}));
    // The cast cuts off the fraction, so a product just below 95 would give 94. The assertion on
    // the next line stops the test in that case, and also when the level is changed.
    const std::string expected = std::to_string(static_cast<int>(kConfidenceLevel * 100)) + "%";
    ASSERT_EQ(expected, "95%");
    std::size_t named = 0;
    for (const std::string& output : outputs) {
        for (const std::string& level : levels_named_before_interval(output)) {
            EXPECT_EQ(level + "%", expected);
            ++named;
        }
    }
    // Without a minimum the test would pass if the reports named no level at all, or if the scan
    // stopped finding them.
    EXPECT_GE(named, 12u);
}

TEST(ReportText, FitsInOneHundredColumnsWithItsNotesAndVerdict) {
    const SweepComparison comparison =
        compare_sweeps(testing::noisy_sweep(1, 1.0), testing::noisy_sweep(2, 1.0));
    Sweep shifted = testing::noisy_sweep(3, 0.0);  // jitter only: steady
    for (std::size_t i = 500; i < 1000; ++i) shifted.results[0].cycles[i] *= 2;
    // A comparison with its notes and a sweep with its details are the longer outputs. The
    // searches around the loop make sure that the notes are in the text being measured.
    const std::vector<std::string> texts{
        render_comparison_report(comparison, "a", "b", OutputFormat::text),
        render_sweep_report(summarise_sweep(shifted), OutputFormat::text, true)};
    EXPECT_NE(texts[0].find("sweeps per side"), std::string::npos);
    for (const std::string& text : texts) {
        for (const std::string& line : lines_of(text)) EXPECT_LE(line.size(), 100u) << line;
    }
    EXPECT_NE(texts[1].find("1 of 18 counts unsteady (N = 3)"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("3  1000  "), std::string::npos);
}

TEST(ReportText, MarksAModelWithANegativeCoefficientAsNotTrustworthy) {
    // The costs stay positive although a is negative: at N = 3 they are -150'000 + 480'000 =
    // 330'000. No count is left out for being 0, so the doubt comes from the sign of a alone.
    const SweepReport report = summarise_sweep(testing::constant_sweep(
        {3, 4, 5, 6}, [](unsigned n) { return -50'000.0 * n + 80'000.0 * n * (n - 1); }));
    EXPECT_NE(
        render_sweep_report(report, OutputFormat::text).find("NOT TRUSTWORTHY (a is negative"),
        std::string::npos);
    const auto json = Json::parse(render_sweep_report(report, OutputFormat::json));
    EXPECT_EQ(json["model"]["trustworthy"], false);
    // The negative value is still reported as it was fitted; the trustworthy key carries the
    // warning.
    EXPECT_LT(json["model"]["key_generation_per_party"].get<double>(), 0);
}

}  // namespace
}  // namespace kexbench::report
