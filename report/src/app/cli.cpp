#include "app/cli.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <vector>

#include "output/format_list.hpp"

namespace kexbench::report {

namespace {

// A slowdown in %: finite and at least 0. CLI11's own range check reads "nan" and "inf" as
// numbers and names its bound with 309 digits.
CLI::Validator percent_at_least_zero() {
    return CLI::Validator(
        [](const std::string& text) {
            const char* const start = text.c_str();
            char* end = nullptr;
            errno = 0;
            const double value = std::strtod(start, &end);
            if (end == start || *end != '\0' || errno == ERANGE || !std::isfinite(value) ||
                value < 0)
                return "expected a percentage of 0 or more (such as 1 or 0.5), found '" + text +
                       "'";
            return std::string();
        },
        "", "PERCENT");
}

// "3..12": the party counts a fit keeps, both ends included.
CLI::Validator count_range() {
    return CLI::Validator(
        [](const std::string& text) {
            unsigned first = 0, last = 0;
            char end = 0;
            if (std::sscanf(text.c_str(), "%u..%u%c", &first, &last, &end) != 2 || first < 1 ||
                last < first || last > 256 || text.find('-') != std::string::npos)
                return "expected a range of party counts FIRST..LAST (such as 3..12), found '" +
                       text + "'";
            return std::string();
        },
        "", "FIRST..LAST");
}

// "50,100,1000": group sizes of 2 or more.
std::optional<std::vector<unsigned>> group_sizes(const std::string& text) {
    std::vector<unsigned> sizes;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        char* end = nullptr;
        errno = 0;
        const unsigned long value = std::strtoul(item.c_str(), &end, 10);
        if (item.empty() || item[0] < '0' || item[0] > '9' || *end != '\0' || errno == ERANGE ||
            value < 2 || value > 1000000)
            return std::nullopt;
        sizes.push_back(static_cast<unsigned>(value));
        start = comma + 1;
    }
    return sizes;
}

}  // namespace

std::variant<Options, int> parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err) {
    CLI::App app(
        "Summarises a kexbench side (a folder of <N>.txt result files, or a set of such sweep "
        "folders) with 95% intervals and fits the cost model cycles(N) = a*N + b*N*(N-1), "
        "compares side B against side A, or ranks three sides or more; sides from several "
        "machines give one table, each machine's builds ranked within it.",
        "kexbench-report");
    app.footer(
        "Warnings about the folders go to standard error (and into JSON's \"warnings\").\n"
        "Exit status: 0 success (warnings included, unless --strict; with --fail-if-slower: not "
        "proven slower), 1 bad or unreadable input (or output that could not be written, or a "
        "warning with --strict), 2 usage error, 3 with --fail-if-slower: B proven slower than "
        "allowed.");
    // Every refusal names the program, as its other messages do.
    app.failure_message([](const CLI::App* failed, const CLI::Error& error) {
        return "kexbench-report: " + CLI::FailureMessage::simple(failed, error);
    });
    app.set_version_flag("--version", "kexbench-report " KEXBENCH_REPORT_VERSION);

    Options options;
    std::string folder_a;
    std::optional<std::string> folder_b;
    app.add_option("DIR", folder_a,
                   "the sweep folder or set of sweep folders to summarise (A when comparing)")
        ->required()
        ->type_name("");
    app.add_option("DIR_B", folder_b,
                   "a second sweep folder or set: compare it (B) against A (from another "
                   "machine: the table across machines instead)")
        ->type_name("");
    std::vector<std::string> more_folders;
    app.add_option("DIR_C", more_folders,
                   "more sweep folders or sets: rank every side by one derivation (b); from "
                   "several machines, in core cycles only: a table with a column per machine")
        ->type_name("");
    app.add_flag("--rank", options.rank,
                 "with two sides: rank them (as three or more are) instead of comparing B "
                 "against A");
    std::string at_text;
    app.add_option("--at", at_text,
                   "in a ranking of one machine: the whole key setup's predicted cost, a*N + "
                   "b*N*(N-1), at these "
                   "group sizes (such as 50,100,1000), with 95% intervals from the fit")
        ->type_name("N,...");
    std::string fit_text;
    app.add_option("--fit-counts", fit_text,
                   "fit the cost model on these party counts alone (such as 3..12); the tables "
                   "keep every count")
        ->type_name("FIRST..LAST")
        ->check(count_range());
    std::string machine_text;
    app.add_option("--machine-names", machine_text,
                   "sides from several machines: name the machines' columns, in the order the "
                   "machines first appear among the folders (by default each is named by its CPU "
                   "and its features)")
        ->type_name("NAME,...");
    std::vector<std::string> format_names;
    std::string format_help;
    for (const FormatEntry& entry : output_formats()) {
        format_names.push_back(entry.name);
        if (!format_help.empty()) format_help += ", ";
        format_help += entry.name;
        if (*entry.help) format_help += std::string(" (") + entry.help + ")";
    }
    std::string format_name = "text";
    app.add_option("--format", format_name, format_help)
        ->check(CLI::IsMember(format_names))
        ->type_name("FORMAT")
        ->capture_default_str();
    app.add_flag("--details", options.details,
                 "text and markdown: also the statistics over all runs (median, mean, CV...)");
    app.add_option(
           "--svg", options.svg_path,
           "also write a chart to FILE (SVG): cost per key operation by party count, every run in "
           "sweep order and, when comparing, the change per count; a ranking: each build's b "
           "with its interval, one panel per machine across machines")
        ->type_name("FILE");

    std::string unit_name;
    app.add_option("--unit", unit_name,
                   "core-cycles (each run's counter ticks over those of the reference key "
                   "exchange kexbench timed right after it, times the sweep's reference level: "
                   "the median over counts of each count's 10th percentile of references in "
                   "core cycles; without a reference, its ticks x the core clock read before "
                   "it / tsc_hz), cycles (counter ticks: the time-stamp counter, which "
                   "runs at tsc_hz whatever the core's clock), time (seconds from tsc_hz in "
                   "context.txt) or both (ticks and seconds); default: core-cycles when every "
                   "sweep has its readings files, else both when the frequency is known, else "
                   "cycles; instructions: folders of instruction counts "
                   "(scripts/count-instructions.sh) instead of sweeps, compared exactly")
        ->check(CLI::IsMember({"core-cycles", "cycles", "time", "both", "instructions"}))
        ->type_name("UNIT");
    app.add_flag("--strict", options.strict,
                 "fail (exit status 1) on warnings about the folders: an interrupted or mixed "
                 "sweep, missing or cut-short counts, sweeps from unlike hosts, sweeps of a set "
                 "that ran at the same time, the same sweep on both sides, an inconsistent or "
                 "empty context.txt, lockstep sides whose sweeps do not record taking turns; a "
                 "folder without context.txt is only a note and passes");

    app.add_option("--fail-if-slower", options.fail_if_slower_percent,
                   "when comparing two sides of one machine: exit status 3 if the geomean "
                   "change's 95% interval lies "
                   "entirely above +PERCENT (B is slower by more than that), with one line on "
                   "standard error saying so; otherwise a line saying within, below or unproven")
        ->type_name("PERCENT")
        ->check(percent_at_least_zero());

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        errno = 0;
        const int status = app.exit(error, out, err);
        if (status != 0) return kExitUsage;
        // Help and the version are the output asked for: a full disk or a closed stdout fails.
        if (!out.flush()) {
            err << "kexbench-report: cannot write to standard output"
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return kExitBadInput;
        }
        return kExitSuccess;
    }
    if (options.fail_if_slower_percent && !folder_b) {
        err << "kexbench-report: --fail-if-slower needs two sides to compare (DIR and DIR_B)\n"
            << "Run with --help for more information.\n";
        return kExitUsage;
    }
    options.folders.push_back(folder_a);
    if (folder_b) options.folders.push_back(*folder_b);
    options.folders.insert(options.folders.end(), more_folders.begin(), more_folders.end());
    const bool ranking =
        options.folders.size() > 2 || (options.rank && options.folders.size() == 2);
    const auto refuse = [&](const std::string& why) {
        err << "kexbench-report: " << why << "\nRun with --help for more information.\n";
        return kExitUsage;
    };
    if (options.rank && options.folders.size() < 2)
        return refuse("--rank needs two or more sides to rank");
    if (!at_text.empty()) {
        const auto sizes = group_sizes(at_text);
        if (!sizes)
            return refuse(
                "--at: expected group sizes of 2 or more separated by commas (such as "
                "50,100,1000), found '" +
                at_text + "'");
        if (!ranking)
            return refuse(
                "--at gives predictions in a ranking (three or more sides, or two with --rank)");
        options.at = *sizes;
    }
    if (!machine_text.empty()) {
        std::size_t start = 0;
        while (start <= machine_text.size()) {
            const std::size_t comma = std::min(machine_text.find(',', start), machine_text.size());
            options.machine_names.push_back(machine_text.substr(start, comma - start));
            start = comma + 1;
        }
        if (std::find(options.machine_names.begin(), options.machine_names.end(), "") !=
            options.machine_names.end())
            return refuse("--machine-names: expected names separated by commas, found '" +
                          machine_text + "' (a name is empty)");
        if (options.folders.size() < 2)
            return refuse("--machine-names names the machines of two or more sides");
    }
    if (!fit_text.empty()) {
        CountRange range;
        std::sscanf(fit_text.c_str(), "%u..%u", &range.first, &range.last);
        options.fit_counts = range;
    }
    if (ranking && options.fail_if_slower_percent)
        return refuse("--fail-if-slower judges B against A, not a ranking");
    if (ranking && unit_name == "instructions" && !fit_text.empty())
        return refuse("--fit-counts: instruction counts are exact; their fit uses every count");
    for (const FormatEntry& entry : output_formats())
        if (format_name == entry.name) options.format = OutputFormat{entry.name};
    if (unit_name == "instructions") {
        options.instructions = true;
    } else if (!unit_name.empty()) {
        options.unit = parse_unit(unit_name);
    }
    return options;
}

}  // namespace kexbench::report
