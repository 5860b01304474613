#include "output/table.hpp"

#include <algorithm>

#include "output/escaped_text.hpp"

namespace kexbench::report {
namespace {

// Columns as a terminal shows them: one per UTF-8 character ("µs" is two columns, three bytes).
std::size_t display_width(const std::string& text) {
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

std::string pad(const std::string& cell, std::size_t width, Align align) {
    const std::size_t used = display_width(cell);
    const std::string fill(width - std::min(width, used), ' ');
    return align == Align::right ? fill + cell : cell + fill;
}

std::string csv_field(const std::string& raw) {
    const std::string cell = escaped(raw);
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string render_text(const Table& table) {
    std::vector<std::size_t> widths;
    for (const Column& column : table.columns) widths.push_back(display_width(column.header));
    for (const auto& row : table.rows)
        for (std::size_t i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], display_width(row[i]));

    std::string out;
    auto add_line = [&](auto cell_of) {
        std::string line;
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (i > 0) line += "  ";
            line += pad(cell_of(i), widths[i], table.columns[i].align);
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + '\n';
    };
    add_line([&](std::size_t i) { return table.columns[i].header; });
    for (const auto& row : table.rows)
        add_line([&](std::size_t i) { return i < row.size() ? row[i] : std::string(); });
    return out;
}

std::string render_markdown(const Table& table) {
    std::string header = "|", rule = "|";
    for (const Column& column : table.columns) {
        header += ' ' + escape_markdown(column.header) + " |";
        rule += column.align == Align::right ? " ---: |" : " :--- |";
    }
    std::string out = header + '\n' + rule + '\n';
    for (const auto& row : table.rows) {
        std::string line = "|";
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            line += ' ' + (i < row.size() ? escape_markdown(row[i]) : std::string()) + " |";
        out += line + '\n';
    }
    return out;
}

std::string render_csv(const Table& table) {
    std::string out;
    auto add_line = [&](auto cell_of) {
        for (std::size_t i = 0; i < table.columns.size(); ++i) {
            if (i > 0) out += ',';
            out += csv_field(cell_of(i));
        }
        out += "\r\n";
    };
    add_line([&](std::size_t i) { return table.columns[i].header; });
    for (const auto& row : table.rows)
        add_line([&](std::size_t i) { return i < row.size() ? row[i] : std::string(); });
    return out;
}

std::string escape_markdown(std::string_view text) {
    constexpr std::string_view markup = "\\`*_[]<>|";
    // A lone "~" (the "no significant change" mark) is plain text; two can strike through.
    const bool escape_tilde = std::count(text.begin(), text.end(), '~') > 1;
    std::string out;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            out += ' ';
            continue;
        }
        if (markup.find(c) != std::string_view::npos || (c == '~' && escape_tilde)) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace kexbench::report
