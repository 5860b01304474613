// The core-cycle columns as a reader sees them: the core clock in GHz, each side's own quiet runs
// in CSV, and the few-quiet mark wherever either side had too few.
#include "output/core_columns.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "noisy_sweeps.hpp"
#include "output/report_tables.hpp"

namespace kexbench::report {
namespace {

const auto kCost = [](unsigned n) { return testing::model_cost(n); };

std::size_t column(const Table& table, const std::string& header) {
    for (std::size_t i = 0; i < table.columns.size(); ++i)
        if (table.columns[i].header == header) return i;
    ADD_FAILURE() << "no column " << header;
    return 0;
}

TEST(CoreColumns, TheCoreClockIsShownInGigahertz) {
    Table table =
        sweep_table(summarise_sweep(testing::constant_sweep({3, 4}, kCost)), CellStyle::readable);
    add_core_columns(table,
                     {{3, 500, 400, 400, 2.999993e9, false}, {4, 500, 150, 500, 3.1e9, true}},
                     CellStyle::readable);
    const std::size_t ghz = column(table, "core GHz");
    EXPECT_EQ(table.rows[0][ghz], "3.000");
    EXPECT_EQ(table.rows[1][ghz], "3.100");
    EXPECT_EQ(table.rows[0][column(table, "quiet")], "400");
    EXPECT_EQ(table.rows[1].back(), "few quiet");
}

// Through the reference every run is kept, and fewer are quiet: each CSV column holds its side's
// quiet runs. Only B had too few quiet runs at N = 4: the row is marked all the same.
TEST(CoreColumns, EachSideKeepsItsOwnQuietRunsAndEitherSideMarksAFewQuietRow) {
    const SweepComparison comparison = compare_sweeps(testing::constant_sweep({3, 4}, kCost),
                                                      testing::constant_sweep({3, 4}, kCost));
    const std::vector<CoreCount> a{{3, 500, 400, 500, 3e9, false}, {4, 500, 420, 500, 3e9, false}};
    const std::vector<CoreCount> b{{3, 500, 300, 500, 3e9, false}, {4, 500, 120, 500, 3e9, true}};
    Table csv = comparison_table(comparison, CellStyle::exact);
    add_core_comparison_columns(csv, a, b, CellStyle::exact);
    EXPECT_EQ(csv.rows[0][column(csv, "quiet_runs_a")], "400");
    EXPECT_EQ(csv.rows[0][column(csv, "quiet_runs_b")], "300");
    EXPECT_EQ(csv.rows[1][column(csv, "quiet_runs_b")], "120");
    Table text = comparison_table(comparison, CellStyle::readable);
    add_core_comparison_columns(text, a, b, CellStyle::readable);
    EXPECT_EQ(text.rows[0].back(), "");
    EXPECT_EQ(text.rows[1].back(), "few quiet");
    EXPECT_EQ(few_quiet_counts(a, b), (std::vector<unsigned>{4}));
    EXPECT_EQ(few_quiet_counts(b, a), (std::vector<unsigned>{4}));
}

}  // namespace
}  // namespace kexbench::report
