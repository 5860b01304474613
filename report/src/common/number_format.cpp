/*
 * Formats numbers for people and for machine-readable output, without any shared state. Cycles and
 * seconds use the same method: print the value in scientific form with four significant digits,
 * read the exponent back from that text, and derive the suffix and the number of decimals from it.
 * Exact figures go through std::to_chars, which does not depend on the locale.
 */
#include "common/number_format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kexbench::report {

std::string format_cycles(double cycles) {
    if (!std::isfinite(cycles)) return std::isnan(cycles) ? "nan" : (cycles > 0 ? "inf" : "-inf");
    constexpr std::array<const char*, 5> suffixes{"", "k", "M", "G", "T"};
    char buffer[64];
    const double magnitude = std::fabs(cycles);
    // Round to four significant digits first: that decides the suffix (999.96k becomes 1.000M).
    std::snprintf(buffer, sizeof buffer, "%.3e", magnitude);
    // atoi accepts the exponent's sign: 1234567 prints as "1.235e+06", giving 6, then group 2 and
    // three decimals, so "1.235M".
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // Zero and fractions end here too; %.4g drops trailing zeros, so 950 gives "950" and 0 gives
    // "0".
    if (exponent < 3) {
        std::snprintf(buffer, sizeof buffer, "%.4g", cycles);
        return buffer;
    }
    // The last suffix also serves everything larger: 1e15 has exponent 15, group 5 is cut to 4,
    // and the result is "1000T".
    const int group = std::min(exponent / 3, static_cast<int>(suffixes.size()) - 1);
    // Keeps four significant digits: 123456 has exponent 5 and group 1, so two digits beyond the
    // first leave one decimal, "123.5k".
    const int decimals = std::max(0, 3 - (exponent - 3 * group));
    std::snprintf(buffer, sizeof buffer, "%.*f%s", decimals, cycles / std::pow(1000.0, group),
                  suffixes[static_cast<std::size_t>(group)]);
    return buffer;
}

std::string format_seconds(double seconds) {
    if (!std::isfinite(seconds)) return format_cycles(seconds) + " s";
    if (seconds == 0) return "0 s";
    constexpr std::array<const char*, 4> units{"ns", "\xC2\xB5s", "ms", "s"};
    char buffer[64];
    // As for cycles: round to four significant digits first, then choose the unit.
    std::snprintf(buffer, sizeof buffer, "%.3e", std::fabs(seconds) * 1e9);
    const int exponent = std::atoi(std::strchr(buffer, 'e') + 1);
    // Counted in nanoseconds: 0.05234 s is 5.234e+07, so group 2 and two decimals give "52.34 ms".
    // Below 1 ns the group stays 0 and the decimals grow: half a nanosecond is "0.5000 ns".
    const int group = std::clamp(exponent / 3, 0, static_cast<int>(units.size()) - 1);
    const int decimals = std::max(0, 3 - (exponent - 3 * group));
    std::snprintf(buffer, sizeof buffer, "%.*f %s", decimals,
                  seconds * 1e9 / std::pow(1000.0, group), units[static_cast<std::size_t>(group)]);
    return buffer;
}

std::string format_percent(double percent, bool signed_change) {
    char buffer[64];
    // What rounds to zero is no change: neither "+0.00%" nor "-0.00%".
    if (std::fabs(percent) < 0.005) percent = 0;
    std::snprintf(buffer, sizeof buffer, signed_change && percent != 0 ? "%+.2f%%" : "%.2f%%",
                  percent);
    return buffer;
}

std::string format_ghz(double hz) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.4f GHz", hz / 1e9);
    return buffer;
}

std::string format_count_list(const std::vector<unsigned>& counts) {
    std::string list;
    // Each pass consumes one run of consecutive counts, from i to j. A run of two is written out,
    // as ".." would save nothing: 3, 4, 8, 9, 10 becomes "3, 4, 8..10".
    for (std::size_t i = 0; i < counts.size();) {
        std::size_t j = i;
        while (j + 1 < counts.size() && counts[j + 1] == counts[j] + 1) ++j;
        list += (list.empty() ? "" : ", ") + std::to_string(counts[i]);
        if (j >= i + 2)
            list += ".." + std::to_string(counts[j]);
        else if (j == i + 1)
            list += ", " + std::to_string(counts[j]);
        i = j + 1;
    }
    return list;
}

std::string format_ratio(double ratio) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", ratio);
    return buffer;
}

std::string format_exact(double value) {
    char buffer[64];
    // to_chars writes no terminating zero, so the string is built from the end pointer it returns.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string format_exact(std::uint64_t value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace kexbench::report
