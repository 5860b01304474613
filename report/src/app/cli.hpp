// Reads kexbench-report's command line (with CLI11) into Options.
// Offers parse_command_line() and the exit statuses the tool uses.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/sweep_report.hpp"
#include "analysis/time_units.hpp"
#include "output/report_output.hpp"

namespace kexbench::report {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitBadInput = 1;  // unreadable, malformed or missing results; failed output
inline constexpr int kExitUsage = 2;     // the command line itself is wrong
inline constexpr int kExitSlower = 3;    // --fail-if-slower: B is proven slower than allowed

struct Options {
    std::vector<std::string> folders;  // one to summarise, two to compare, three or more to rank
    bool rank = false;                 // two sides ranked instead of compared
    std::vector<unsigned> at;          // group sizes to predict the whole setup's cost at
    std::optional<CountRange> fit_counts;    // fit every model on these party counts alone
    std::vector<std::string> machine_names;  // a table across machines: its columns' names
    OutputFormat format = OutputFormat::text;
    std::optional<std::string> svg_path;
    bool details = false;       // the classic statistics table too, in text and markdown
    std::optional<Unit> unit;   // nothing: both when the counter frequency is known, else cycles
    bool instructions = false;  // --unit instructions: folders of instruction counts instead
    bool strict = false;        // warnings about the folders are errors
    // Exit with kExitSlower when the geomean change's 95 % interval lies above +this, in %.
    std::optional<double> fail_if_slower_percent;
};

// Options to run with, or the exit status when help or the version was printed (to `out`) or the
// command line was wrong (message on `err`).
std::variant<Options, int> parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err);

}  // namespace kexbench::report
