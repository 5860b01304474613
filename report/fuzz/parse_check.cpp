#include "parse_check.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

#include "analysis/statistics.hpp"
#include "input/result_parser.hpp"

namespace kexbench::report {
namespace {

std::string serialise(const std::vector<std::uint64_t>& values) {
    std::string text;
    char buffer[24];
    for (const std::uint64_t value : values) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        text.append(buffer, end);
        text += ',';
    }
    return text;
}

std::string_view without_trailing_whitespace(std::string_view text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

}  // namespace

std::optional<std::string> check_parse(std::string_view input) {
    std::vector<std::uint64_t> values;
    try {
        values = parse_result_values(input);
    } catch (const ResultParseError& error) {
        if (error.offset() > input.size()) return "error offset past the end of the input";
        return std::nullopt;
    }
    if (values.empty()) return "accepted an input without values";
    // Only the benchmark's own format may pass: writing the values back gives the input again.
    if (serialise(values) != without_trailing_whitespace(input))
        return "accepted input that the benchmark would not have written";

    const Summary summary = summarise(values);
    if (summary.runs != values.size()) return "summary lost values";
    if (!(summary.min <= summary.p5 && summary.p5 <= summary.median &&
          summary.median <= summary.p95 && summary.p95 <= summary.max))
        return "percentiles out of order";
    return std::nullopt;
}

}  // namespace kexbench::report
