// Turns figures into text: readable ones for tables (k/M/G suffixes, times, percentages, GHz) and
// exact shortest round-trip ones for CSV. Offers the format_* functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kexbench::report {

// Four significant digits with a k/M/G suffix from 1000 up: "950", "1.235k", "123.5k", "12.35M".
std::string format_cycles(double cycles);

// Four significant digits in ns, µs, ms or s, whichever keeps 1 to 999 before the point:
// "950.0 ns", "1.235 µs", "52.34 ms". Tables show times this way; CSV and JSON use seconds.
std::string format_seconds(double seconds);

// Two decimals and "%"; `signed_change` adds "+" to positive figures: "+3.41%", "-0.50%".
std::string format_percent(double percent, bool signed_change = false);

// A counter frequency in Hz as GHz with four decimals: "2.5961 GHz".
std::string format_ghz(double hz);

// Ascending party counts with runs of three or more shortened: "8..20", "5, 9, 12..14".
std::string format_count_list(const std::vector<unsigned>& counts);

// A ratio to four decimals, as ranked reports print one ("1.0055"): ratios of b near 1 differ in
// the third.
std::string format_ratio(double ratio);

// The shortest text that reads back as the same double ("123456", "0.1", "1.5e+20").
std::string format_exact(double value);
std::string format_exact(std::uint64_t value);

}  // namespace kexbench::report
