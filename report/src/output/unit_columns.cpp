#include "output/unit_columns.hpp"

#include <algorithm>
#include <stdexcept>

#include "common/number_format.hpp"

namespace kexbench::report {
namespace {

std::size_t column_index(const Table& table, const std::string& header) {
    const auto found = std::find_if(table.columns.begin(), table.columns.end(),
                                    [&](const Column& column) { return column.header == header; });
    if (found == table.columns.end()) throw std::logic_error("no column " + header);
    return static_cast<std::size_t>(found - table.columns.begin());
}

std::string time_cell(const CycleColumn& column, std::size_t row, CellStyle style,
                      const std::string& otherwise) {
    if (!column.intervals.empty()) {
        if (row >= column.intervals.size() || !column.intervals[row]) return otherwise;
        const Interval& interval = *column.intervals[row];
        return format_seconds(cycles_to_seconds(interval.low, column.counter_hz)) + " .. " +
               format_seconds(cycles_to_seconds(interval.high, column.counter_hz));
    }
    if (row >= column.cycles.size() || !column.cycles[row]) return otherwise;
    const double seconds = cycles_to_seconds(*column.cycles[row], column.counter_hz);
    return style == CellStyle::exact ? format_exact(seconds) : format_seconds(seconds);
}

}  // namespace

void apply_unit(Table& table, const std::vector<CycleColumn>& columns, Unit unit, CellStyle style) {
    if (!shows_time(unit)) return;
    const bool exact = style == CellStyle::exact;
    for (const CycleColumn& column : columns) {
        const std::size_t at = column_index(table, column.header);
        if (unit == Unit::time) {
            if (exact) table.columns[at].header += "_s";
            for (std::size_t row = 0; row < table.rows.size(); ++row)
                table.rows[row][at] = time_cell(column, row, style, table.rows[row][at]);
            continue;
        }
        if (!column.paired) continue;
        const auto offset = static_cast<std::ptrdiff_t>(at + 1);
        table.columns.insert(table.columns.begin() + offset,
                             {column.header + (exact ? "_s" : " time"), Align::right});
        for (std::size_t row = 0; row < table.rows.size(); ++row)
            table.rows[row].insert(table.rows[row].begin() + offset,
                                   time_cell(column, row, style, exact ? "" : "-"));
    }
}

}  // namespace kexbench::report
