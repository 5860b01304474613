/*
 * Turns the command line into Options, or into an exit status when the program is to stop at once.
 * Each option is bound by reference to a field of one local Options, which parse() fills in, so a
 * field whose option is absent keeps its initial value.
 */
#include "cli.hpp"

#include <CLI/CLI.hpp>
#include <map>

namespace kexbench::report {

std::variant<Options, int> parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                              std::ostream& err) {
    CLI::App app(
        "Summarises a kexbench sweep (one folder of <N>.txt result files) and fits the cost model "
        "cycles(N) = a*N + b*N*(N-1) to its medians, or compares two sweeps benchstat-style.",
        "kexbench-report");
    app.footer(
        "Exit status: 0 success, 1 bad or unreadable input (or output that could not be "
        "written), 2 usage error.");
    app.set_version_flag("--version", "kexbench-report " KEXBENCH_REPORT_VERSION);

    Options options;
    app.add_option("folders", options.folders,
                   "DIR to summarise, or DIR_A DIR_B to compare (B against A)")
        ->required()
        ->expected(1, 2);
    const std::map<std::string, OutputFormat> formats{{"text", OutputFormat::text},
                                                      {"csv", OutputFormat::csv},
                                                      {"json", OutputFormat::json},
                                                      {"markdown", OutputFormat::markdown}};
    // The transformer turns the word into its enum value; default_str changes only the help text,
    // and the default itself comes from Options.
    app.add_option("--format", options.format,
                   "text (aligned, k/M suffixes), csv or json (full precision), markdown")
        ->transform(CLI::CheckedTransformer(formats))
        ->default_str("text");
    app.add_option("--svg", options.svg_path, "also write a chart of cycles per run to FILE")
        ->type_name("FILE");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 throws for --help and --version too: exit() prints those to `out` and returns 0,
        // and prints errors to `err`.
        const int status = app.exit(error, out, err);
        // CLI11 has its own codes, such as 106 for a missing required option; each nonzero one
        // becomes kExitUsage.
        return status == 0 ? kExitSuccess : kExitUsage;
    }
    return options;
}

}  // namespace kexbench::report
