#include "output/unit_columns.hpp"

#include <gtest/gtest.h>

namespace kexbench::report {
namespace {

Table cycles_table() {
    // 5000 cycles at 2 GHz are 2.5 us; the second row's figure is undefined.
    return Table{{{"parties"}, {"median"}, {"p95"}}, {{"3", "5000", "9000"}, {"4", "", "7000"}}};
}

const std::vector<CycleColumn> kColumns{{"median", {5000, std::nullopt}, 2e9, true, {}},
                                        {"p95", {9000, 7000}, 2e9, false, {}}};

TEST(UnitColumns, BothPutsSecondsNextToThePairedCycleFigures) {
    Table exact = cycles_table();
    apply_unit(exact, kColumns, Unit::both, CellStyle::exact);
    EXPECT_EQ(render_csv(exact),
              "parties,median,median_s,p95\r\n3,5000,2.5e-06,9000\r\n4,,,7000\r\n");
    Table readable = cycles_table();
    apply_unit(readable, kColumns, Unit::both, CellStyle::readable);
    ASSERT_EQ(readable.columns[2].header, "median time");
    EXPECT_EQ(readable.rows[0][2], "2.500 \xC2\xB5s");
    EXPECT_EQ(readable.rows[1][2], "-");
}

TEST(UnitColumns, TimeReplacesEveryCycleFigureAndCyclesLeavesTheTable) {
    Table exact = cycles_table();
    apply_unit(exact, kColumns, Unit::time, CellStyle::exact);
    EXPECT_EQ(render_csv(exact), "parties,median_s,p95_s\r\n3,2.5e-06,4.5e-06\r\n4,,3.5e-06\r\n");
    Table same = cycles_table();
    apply_unit(same, kColumns, Unit::cycles, CellStyle::exact);
    EXPECT_EQ(render_csv(same), render_csv(cycles_table()));
}

// An interval column: each bound converted on its own.
TEST(UnitColumns, AnIntervalsBoundsAreEachConverted) {
    Table table{{{"parties"}, {"interval"}}, {{"3", "4.000k .. 6.000k"}}};
    const std::vector<CycleColumn> columns{{"interval", {}, 2e9, false, {Interval{4000, 6000}}}};
    apply_unit(table, columns, Unit::time, CellStyle::readable);
    EXPECT_EQ(table.rows[0][1], "2.000 \xC2\xB5s .. 3.000 \xC2\xB5s");
}

}  // namespace
}  // namespace kexbench::report
