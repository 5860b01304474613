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

std::string readings_file_name(unsigned parties) {
    return std::to_string(parties) + ".readings.txt";
}

std::string format_readings_line(const RunReading& reading) {
    std::string line = std::to_string(reading.chain_ticks) + ' ' +
                       std::to_string(reading.canary_ticks) + ' ' +
                       std::to_string(reading.reference_ticks);
    if (reading.cpu_microseconds) line += ' ' + std::to_string(*reading.cpu_microseconds);
    if (reading.cpu_microseconds && reading.reference_cpu_microseconds)
        line += ' ' + std::to_string(*reading.reference_cpu_microseconds);
    return line + '\n';
}

bool run_preempted(std::uint64_t run_ticks, std::uint64_t cpu_microseconds, double tsc_hz) {
    if (!(tsc_hz > 0)) return false;
    const double wall = static_cast<double>(run_ticks) / tsc_hz * 1e6;
    return wall - static_cast<double>(cpu_microseconds) >
           kPreemptedExcess * wall + kPreemptedSlackMicroseconds;
}

bool cpu_time_impossible(std::uint64_t ticks, std::uint64_t cpu_microseconds, double tsc_hz) {
    if (!(tsc_hz > 0)) return false;
    const double wall = static_cast<double>(ticks) / tsc_hz * 1e6;
    const double cpu = static_cast<double>(cpu_microseconds);
    if (cpu_microseconds == 0) return wall > kPreemptedSlackMicroseconds;
    return cpu - wall > kPreemptedExcess * wall + kImpossibleSlackMicroseconds;
}

std::vector<RunReading> parse_readings(std::string_view text) {
    if (text.empty()) throw ReadingsParseError(0, "empty (expected one line per run)");
    std::vector<RunReading> readings;
    std::size_t line = 0;
    std::string problem;
    // Set by the first line: how many columns every line of the file has.
    std::size_t columns = 0;
    constexpr std::size_t kMostColumns = 5;
    constexpr const char* kColumnNames[kMostColumns] = {
        "the chain's ticks", "the canary's ticks", "the reference's ticks", "the run's CPU time",
        "the reference's CPU time"};
    constexpr const char* kOrdinals[kMostColumns] = {"first", "second", "third", "fourth", "fifth"};
    constexpr const char* kNumbers[] = {"none", "one", "two", "three", "four", "five"};
    while (!text.empty()) {
        ++line;
        std::uint64_t values[kMostColumns] = {};
        std::size_t taken = 0;
        for (; taken < kMostColumns; ++taken) {
            if (taken > 0) {
                const bool more = !text.empty() && text.front() == ' ';
                if (taken == 1 && !more)
                    throw ReadingsParseError(
                        line,
                        "expected one space after the chain's ticks, found " + describe(text));
                if (!more && (columns == 0 || taken == columns)) break;
                if (!more)
                    throw ReadingsParseError(line, std::string("expected one space and ") +
                                                       kColumnNames[taken] +
                                                       ", as on line 1, found " + describe(text));
                if (taken == columns)
                    throw ReadingsParseError(line, std::string("a ") + kOrdinals[taken] +
                                                       " column (" + kColumnNames[taken] +
                                                       "), where line 1 has " + kNumbers[columns] +
                                                       ": every line has the same form");
                text.remove_prefix(1);
            }
            const auto value = take_integer(text, kColumnNames[taken], problem);
            if (!value) throw ReadingsParseError(line, problem);
            values[taken] = *value;
        }
        if (columns == 0) columns = taken;
        if (text.empty())
            throw ReadingsParseError(
                line, "expected the end of the line, found the end of the file (truncated file?)");
        if (text.front() != '\n')
            throw ReadingsParseError(line, "expected the end of the line, found " + describe(text));
        text.remove_prefix(1);
        // A zero chain cannot give a clock, and kexbench never times a chain at 0 ticks.
        if (values[0] == 0)
            throw ReadingsParseError(line, "the chain's ticks are 0 (a chain takes time)");
        if (columns >= 3 && values[2] == 0)
            throw ReadingsParseError(line,
                                     "the reference's ticks are 0 (it is read after every run)");
        RunReading reading{values[0], values[1], values[2], std::nullopt, std::nullopt};
        if (columns >= 4) reading.cpu_microseconds = values[3];
        if (columns == 5) reading.reference_cpu_microseconds = values[4];
        readings.push_back(reading);
    }
    return readings;
}

}  // namespace kexbench::formats
