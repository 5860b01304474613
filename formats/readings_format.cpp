#include "readings_format.hpp"

#include <cstdio>
#include <limits>
#include <optional>

namespace kexbench::formats {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string describe(std::string_view rest) {
    if (rest.empty()) return "the end of the file";
    const auto byte = static_cast<unsigned char>(rest.front());
    if (byte == ' ') return "a space";
    if (byte == '\n') return "the end of the line";
    if (byte == '\r') return "a carriage return";
    if (byte == '\t') return "a tab";
    if (byte > 0x20 && byte < 0x7f) return std::string{'\'', rest.front(), '\''};
    char hex[16];
    std::snprintf(hex, sizeof hex, "byte 0x%02X", byte);
    return hex;
}

// A decimal integer at the front of `rest`, which it consumes; nothing, with `problem` set, when
// there is none.
std::optional<std::uint64_t> take_integer(std::string_view& rest, const char* name,
                                          std::string& problem) {
    if (rest.empty() || !is_digit(rest.front())) {
        problem = std::string("expected ") + name + " (a decimal integer), found " + describe(rest);
        return std::nullopt;
    }
    std::uint64_t value = 0;
    std::size_t length = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (; length < rest.size() && is_digit(rest[length]); ++length) {
        const auto digit = static_cast<std::uint64_t>(rest[length] - '0');
        if (value > (kMax - digit) / 10) {
            problem = std::string(name) + " is larger than 2^64 - 1";
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    if (rest.front() == '0' && length > 1) {
        problem = std::string(name) + " has leading zeros";
        return std::nullopt;
    }
    rest.remove_prefix(length);
    return value;
}

}  // namespace

ReadingsParseError::ReadingsParseError(std::size_t line, const std::string& problem)
    : std::runtime_error(line == 0 ? problem : "line " + std::to_string(line) + ": " + problem),
      line_(line) {}

std::string readings_file_name(unsigned parties) {
    return std::to_string(parties) + ".readings.txt";
}

std::string format_readings_line(const RunReading& reading) {
    return std::to_string(reading.chain_ticks) + ' ' + std::to_string(reading.canary_ticks) + ' ' +
           std::to_string(reading.reference_ticks) + '\n';
}

std::vector<RunReading> parse_readings(std::string_view text) {
    if (text.empty()) throw ReadingsParseError(0, "empty (expected one line per run)");
    std::vector<RunReading> readings;
    std::size_t line = 0;
    std::string problem;
    // Set by the first line: the file has the reference's column (or is of the older form).
    bool reference_column = false;
    while (!text.empty()) {
        ++line;
        const auto chain = take_integer(text, "the chain's ticks", problem);
        if (!chain) throw ReadingsParseError(line, problem);
        if (text.empty() || text.front() != ' ')
            throw ReadingsParseError(
                line, "expected one space after the chain's ticks, found " + describe(text));
        text.remove_prefix(1);
        const auto canary = take_integer(text, "the canary's ticks", problem);
        if (!canary) throw ReadingsParseError(line, problem);
        std::optional<std::uint64_t> reference;
        const bool third = !text.empty() && text.front() == ' ';
        if (line == 1) reference_column = third;
        if (third && !reference_column)
            throw ReadingsParseError(line,
                                     "a third column (the reference's ticks), where line 1 "
                                     "has two: every line has the same form");
        if (reference_column && !third)
            throw ReadingsParseError(line,
                                     "expected one space and the reference's ticks, as on "
                                     "line 1, found " +
                                         describe(text));
        if (third) {
            text.remove_prefix(1);
            reference = take_integer(text, "the reference's ticks", problem);
            if (!reference) throw ReadingsParseError(line, problem);
        }
        if (text.empty())
            throw ReadingsParseError(
                line, "expected the end of the line, found the end of the file (truncated file?)");
        if (text.front() != '\n')
            throw ReadingsParseError(line, "expected the end of the line, found " + describe(text));
        text.remove_prefix(1);
        // A zero chain cannot give a clock, and kexbench never times a chain at 0 ticks.
        if (*chain == 0)
            throw ReadingsParseError(line, "the chain's ticks are 0 (a chain takes time)");
        if (reference && *reference == 0)
            throw ReadingsParseError(line,
                                     "the reference's ticks are 0 (it is read before every run)");
        readings.push_back({*chain, *canary, reference.value_or(0)});
    }
    return readings;
}

}  // namespace kexbench::formats
