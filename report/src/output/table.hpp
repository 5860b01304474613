// A table of text cells, rendered as aligned plain text, a markdown table or RFC 4180 CSV.
// Offers Table, render_text(), render_markdown(), render_csv() and escape_markdown().
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kexbench::report {

enum class Align { left, right };

struct Column {
    std::string header;
    Align align = Align::right;
};

struct Table {
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;  // each row has one cell per column
};

// Columns padded to their widest cell, two spaces apart, no trailing blanks.
std::string render_text(const Table& table);
std::string render_markdown(const Table& table);
std::string render_csv(const Table& table);

// Backslash-escapes what markdown would read as markup, so that any text shows as written.
std::string escape_markdown(std::string_view text);

}  // namespace kexbench::report
