// The tables in the report's unit as a reader sees them: seconds next to the headline cycles
// (both) or instead of every cycle figure (time), each side converted with its own counter.
#include <gtest/gtest.h>

#include <string>

#include "analysis/comparison.hpp"
#include "common/number_format.hpp"
#include "noisy_sweeps.hpp"
#include "output/comparison_table.hpp"
#include "output/sweep_tables.hpp"

namespace kexbench::report {
namespace {

// Counter ticks per second, the divisor that turns cycles into seconds: 5000 / 2e9 = 2.5e-06.
constexpr double kHz = 2e9;
// Starts with the space that readable cells put between number and unit, so tests append it
// straight to the digits.
constexpr const char* kMicro = " \xC2\xB5s";

// 5000 and 9000 cycles every run at N = 3 and 4: 2.5 and 4.5 us at 2 GHz; N = 5 has no
// estimate.
SweepReport known_report() {
    // Every run of a count costs the same, so its estimate, median and p95 coincide and one number
    // can be expected in all three.
    const auto cost = [](unsigned n) { return n == 3 ? 5000.0 : 9000.0; };
    SweepReport report = summarise_sweep(testing::constant_sweep({3, 4}, cost));
    // Comes out as row 2, after the rows for N = 3 and N = 4; its last figure, 1000, is what the
    // runs column shows.
    report.without_estimate.push_back({5, 37, 1000});
    return report;
}

// Compares whole headers, so "p95" does not match "p95_s"; the tests for absent columns rely on
// that.
bool has_column(const Table& table, const std::string& header) {
    for (const Column& column : table.columns)
        if (column.header == header) return true;
    return false;
}

// The cell under the first column with this header. A row out of range throws from at().
std::string cell(const Table& table, std::size_t row, const std::string& header) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].header == header) return table.rows.at(row).at(i);
    // The empty string returned below would satisfy a test that expects an empty cell, so the
    // missing column has to be recorded as a failure here.
    ADD_FAILURE() << "no column " << header;
    return {};
}

TEST(TableUnits, BothPutsSecondsNextToThePairedCycleFigures) {
    const SweepReport report = known_report();
    // With Unit::both the estimate and the median gain a column with the suffix _s, while p95
    // stays in cycles alone.
    const Table exact = sweep_table(report, CellStyle::exact, {Unit::both, kHz, {}});
    EXPECT_EQ(cell(exact, 0, "estimate"), "5000");
    EXPECT_EQ(cell(exact, 0, "estimate_s"), "2.5e-06");
    EXPECT_EQ(cell(exact, 1, "median_s"), "4.5e-06");
    EXPECT_EQ(cell(exact, 1, "p95"), "9000");
    EXPECT_FALSE(has_column(exact, "p95_s"));
    // An undefined figure leaves both cells empty; the runs are counted all the same.
    EXPECT_EQ(cell(exact, 2, "estimate"), "");
    EXPECT_EQ(cell(exact, 2, "estimate_s"), "");
    EXPECT_EQ(cell(exact, 2, "runs"), "1000");
    const Table readable = sweep_table(report, CellStyle::readable, {Unit::both, kHz, {}});
    // Readable headers are built from the statistic's own name, so the test takes it from the
    // report instead of spelling it out.
    const std::string time = std::string(report.statistic.name) + " time";
    EXPECT_EQ(cell(readable, 0, report.statistic.name), "5.000k");
    EXPECT_EQ(cell(readable, 0, time), std::string("2.500") + kMicro);
    EXPECT_EQ(cell(readable, 2, time), "-");
    // The classic statistics stay cycles only.
    EXPECT_EQ(render_csv(details_table(report, {Unit::both, kHz, {}})),
              render_csv(details_table(report, {Unit::cycles, kHz, {}})));
}

TEST(TableUnits, TimeReplacesEveryCycleFigureAndCyclesLeavesTheTable) {
    const SweepReport report = known_report();
    const Table exact = sweep_table(report, CellStyle::exact, {Unit::time, kHz, {}});
    EXPECT_EQ(cell(exact, 0, "estimate_s"), "2.5e-06");
    EXPECT_EQ(cell(exact, 1, "p95_s"), "4.5e-06");
    EXPECT_EQ(cell(exact, 2, "median_s"), "");
    // Runs and cov_percent are not cycle figures: they keep their headers and values in every
    // unit. The cov is 0 because all runs of a count are equal.
    EXPECT_EQ(cell(exact, 0, "runs"), "200");
    EXPECT_EQ(cell(exact, 0, "cov_percent"), "0");
    for (const char* cycles : {"estimate", "median", "p95", "iqr"})
        EXPECT_FALSE(has_column(exact, cycles)) << cycles;
    const Table details = details_table(report, {Unit::time, kHz, {}});
    EXPECT_EQ(cell(details, 1, "median"), std::string("4.500") + kMicro);
    EXPECT_EQ(cell(details, 2, "median"), "-");
    EXPECT_EQ(cell(details, 1, "runs"), "200");
    // Both cycle units print the counts unscaled and add no seconds column, even though a
    // frequency is passed.
    for (const Unit unit : {Unit::cycles, Unit::core_cycles}) {
        const Table cycles = sweep_table(report, CellStyle::exact, {unit, kHz, {}});
        EXPECT_EQ(cell(cycles, 1, "p95"), "9000");
        for (const Column& column : cycles.columns)
            EXPECT_FALSE(column.header.ends_with("_s")) << column.header;
    }
}

// An interval's bounds are each converted, the low one first.
TEST(TableUnits, AnIntervalsBoundsAreEachConverted) {
    const auto cost = [](double factor) {
        return testing::constant_sweep({3, 4}, [factor](unsigned n) { return factor * n; });
    };
    const SweepReport report = summarise_side(testing::sweep_set_of({cost(4000), cost(6000)}));
    const Interval ci = report.counts.at(0).estimate_ci.value();
    // With equal bounds the comparison below would also pass if they were printed in the wrong
    // order.
    ASSERT_LT(ci.low, ci.high);
    const Table table = sweep_table(report, CellStyle::readable, {Unit::time, kHz, {}});
    // The expected text uses the same formatter as the table, so this checks the division and the
    // order of the bounds, not the digits' format.
    EXPECT_EQ(table.rows[0][3],
              format_seconds(ci.low / kHz) + " .. " + format_seconds(ci.high / kHz));
}

// A at 2 GHz, B at 4 GHz: the same cycles are half the time in B.
TEST(TableUnits, EachSideConvertsWithItsOwnCounter) {
    const auto sweep = [](double cost) {
        return testing::constant_sweep({3, 4}, [cost](unsigned) { return cost; });
    };
    const SweepComparison comparison = compare_sweeps(sweep(5000), sweep(9000));
    const Table csv = comparison_table(comparison, CellStyle::exact, {Unit::time, kHz, {}},
                                       {Unit::time, 4e9, {}});
    EXPECT_EQ(cell(csv, 0, "estimate_a_s"), "2.5e-06");
    // 9000 / 4e9 = 2.25e-06; A's frequency would give 4.5e-06.
    EXPECT_EQ(cell(csv, 0, "estimate_b_s"), "2.25e-06");
    EXPECT_EQ(cell(csv, 0, "median_b_s"), "2.25e-06");
    const Table text = comparison_table(comparison, CellStyle::readable, {Unit::both, kHz, {}},
                                        {Unit::both, 4e9, {}});
    const std::string b = std::string(comparison.statistic.name) + " B";
    EXPECT_EQ(cell(text, 0, b), "9.000k");
    EXPECT_EQ(cell(text, 0, b + " time"), std::string("2.250") + kMicro);
    // The change compares cycles, 9000 / 5000 = 1.8, and not the times next to them, by which B
    // would be 10 % faster.
    EXPECT_EQ(cell(text, 0, "change"), "+80.00%");
}

}  // namespace
}  // namespace kexbench::report
