/*
 * Turns optional cycle figures and intervals into the text of time cells, and picks the headers to
 * match. A missing value becomes text here, so callers pass the optional on unchecked.
 */
#include "output/table_columns.hpp"

#include "common/number_format.hpp"

namespace kexbench::report {

std::string seconds_cell(const std::optional<double>& cycles, double hz, CellStyle style) {
    const bool exact = style == CellStyle::exact;
    // Exact cells stay empty rather than "-", so a column of numbers holds no stray text.
    if (!cycles) return exact ? "" : "-";
    const double seconds = cycles_to_seconds(*cycles, hz);
    return exact ? format_exact(seconds) : format_seconds(seconds);
}

std::string seconds_interval_cell(const std::optional<Interval>& cycles, double hz) {
    if (!cycles) return "-";
    return format_seconds(cycles_to_seconds(cycles->low, hz)) + " .. " +
           format_seconds(cycles_to_seconds(cycles->high, hz));
}

std::string seconds_header(const std::string& header, CellStyle style, bool beside) {
    if (style == CellStyle::exact) return header + "_s";
    return beside ? header + " time" : header;
}

}  // namespace kexbench::report
