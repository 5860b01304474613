// A table's columns chosen before it is built, each a header and a cell per row, a cycle figure's
// already in the report's unit. Offers CellStyle, TableColumn, build_table() and add_figure().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/log_interval.hpp"
#include "analysis/time_units.hpp"
#include "output/table.hpp"

namespace kexbench::report {

enum class CellStyle {
    readable,  // k/M suffixes, rounded percentages, "~" for a change that is not significant
    exact,     // full-precision numbers, empty cells for undefined figures, JSON key names
};

template <typename Row>
struct TableColumn {
    std::string header;
    std::function<std::string(const Row&)> cell;
    Align align = Align::right;
};

template <typename Row>
using TableColumns = std::vector<TableColumn<Row>>;

template <typename Row>
Table build_table(const TableColumns<Row>& columns, const std::vector<Row>& rows) {
    Table table;
    for (const TableColumn<Row>& column : columns)
        table.columns.push_back({column.header, column.align});
    for (const Row& row : rows) {
        std::vector<std::string> cells;
        for (const TableColumn<Row>& column : columns) cells.push_back(column.cell(row));
        table.rows.push_back(std::move(cells));
    }
    return table;
}

// How a table shows its cycle figures: in the report's unit, readable or exact.
struct FigureStyle {
    Unit unit = Unit::cycles;
    CellStyle style = CellStyle::readable;
};

// `cycles` at a counter of `hz` in seconds: "52.34 µs", or exact; "-" or "" when undefined.
std::string seconds_cell(const std::optional<double>& cycles, double hz, CellStyle style);
// Readable, each bound converted: "2.000 µs .. 3.000 µs"; "-" when undefined.
std::string seconds_interval_cell(const std::optional<Interval>& cycles, double hz);

// A time column's header: exact "<header>_s"; readable, beside the cycles "<header> time", else
// the header itself.
std::string seconds_header(const std::string& header, CellStyle style, bool beside);

// A cycle figure's columns: its cycles; with time its seconds instead; with both the cycles, and
// when `beside` its seconds next to them (the others stay cycles).
template <typename Row>
void add_figure(TableColumns<Row>& columns, const FigureStyle& figures, std::string header,
                bool beside, std::function<std::string(const Row&)> cycles,
                std::function<std::string(const Row&)> seconds) {
    if (figures.unit == Unit::time) {
        columns.push_back({seconds_header(header, figures.style, false), std::move(seconds)});
        return;
    }
    const bool both = figures.unit == Unit::both && beside;
    columns.push_back({header, std::move(cycles)});
    if (both) columns.push_back({seconds_header(header, figures.style, true), std::move(seconds)});
}

}  // namespace kexbench::report
