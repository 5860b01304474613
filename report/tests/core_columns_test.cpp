// The core-cycle columns as a reader sees them: the core clock in GHz, each side's own quiet runs
// in CSV, and the few-quiet mark wherever either side had too few.
#include "output/core_columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "noisy_sweeps.hpp"
#include "output/comparison_table.hpp"
#include "output/sweep_tables.hpp"

namespace kexbench::report {
namespace {

const auto kCost = [](unsigned n) { return testing::model_cost(n); };

std::size_t column(const Table& table, const std::string& header) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].header == header) return i;
    ADD_FAILURE() << "no column " << header;
    return 0;
}

// "runs" counts every run of the count, the figures and "quiet" those kept.
TEST(CoreColumns, TheCoreClockIsShownInGigahertz) {
    const std::vector<CoreCount> counts{{3, 500, 400, 400, 2.999993e9, false},
                                        {4, 500, 150, 500, 3.1e9, true}};
    const Table table = sweep_table(summarise_sweep(testing::constant_sweep({3, 4}, kCost)),
                                    CellStyle::readable, {Unit::core_cycles, 0, counts});
    const std::size_t ghz = column(table, "core GHz");
    EXPECT_EQ(table.rows[0][ghz], "3.000");
    EXPECT_EQ(table.rows[1][ghz], "3.100");
    EXPECT_EQ(table.rows[0][column(table, "quiet")], "400");
    EXPECT_EQ(table.rows[0][column(table, "runs")], "500");
    EXPECT_EQ(table.rows[1].back(), "few quiet");
    EXPECT_EQ(table.rows[0].back(), "");
}

// Through the reference every run is kept, and fewer are quiet: each CSV column holds its side's
// quiet runs. Only B had too few quiet runs at N = 4: the row is marked all the same, and so it
// is with the sides the other way round.
TEST(CoreColumns, EachSideKeepsItsOwnQuietRunsAndEitherSideMarksAFewQuietRow) {
    const SweepComparison comparison = compare_sweeps(testing::constant_sweep({3, 4}, kCost),
                                                      testing::constant_sweep({3, 4}, kCost));
    const std::vector<CoreCount> a{{3, 500, 400, 500, 3e9, false}, {4, 500, 420, 500, 3e9, false}};
    const std::vector<CoreCount> b{{3, 500, 300, 500, 3e9, false}, {4, 500, 120, 500, 3e9, true}};
    const SideUnit side_a{Unit::core_cycles, 0, a}, side_b{Unit::core_cycles, 0, b};
    const Table csv = comparison_table(comparison, CellStyle::exact, side_a, side_b);
    EXPECT_EQ(csv.rows[0][column(csv, "quiet_runs_a")], "400");
    EXPECT_EQ(csv.rows[0][column(csv, "quiet_runs_b")], "300");
    EXPECT_EQ(csv.rows[1][column(csv, "quiet_runs_b")], "120");
    for (const auto& [first, second] : {std::pair{side_a, side_b}, std::pair{side_b, side_a}}) {
        const Table text = comparison_table(comparison, CellStyle::readable, first, second);
        EXPECT_EQ(text.rows[0].back(), "");
        EXPECT_EQ(text.rows[1].back(), "few quiet");
        EXPECT_EQ(text.rows[2].back(), "") << text.rows[2][0];  // the geomean
    }
}

}  // namespace
}  // namespace kexbench::report
