/*
 * Takes a run from its folders to an exit status. Instruction counts branch off at once; sweeps
 * are loaded, checked against the chart path, built into one result and rendered to a string.
 * Findings are printed next, then the chart is written, the string is printed and the gate is
 * judged. Usage refusals and the --strict stop come before the chart is written, so a refused run
 * leaves neither chart nor report. Errors arrive as exceptions, and their type picks the status.
 */
#include "app/report_app.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "analysis/report_result.hpp"
#include "analysis/report_unit.hpp"
#include "analysis/slowdown_gate.hpp"
#include "app/instruction_report.hpp"
#include "input/input_paths.hpp"
#include "input/loaded_side.hpp"
#include "output/chart_data.hpp"
#include "output/escaped_text.hpp"
#include "output/machines_chart.hpp"
#include "output/ranking_chart.hpp"
#include "output/report_output.hpp"
#include "output/text_file_writer.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kProgram = "kexbench-report: ";

// Warnings and notes on `err`; true when --strict makes them fatal.
bool report_findings(const std::vector<Finding>& findings, bool strict, std::ostream& err) {
    std::size_t warnings = 0;
    for (const Finding& finding : findings) {
        // Notes stay notes under --strict: two warnings and one note print two "error: " lines,
        // one "note: " line and "stopping: 2 warnings with --strict".
        const bool fatal = strict && finding.warning;
        err << kProgram
            << (fatal             ? "error: "
                : finding.warning ? "warning: "
                                  : "note: ")
            << escaped(finding.message) << '\n';
        warnings += finding.warning ? 1 : 0;
    }
    if (strict && warnings > 0)
        err << kProgram << "stopping: " << warnings << " warning" << (warnings > 1 ? "s" : "")
            << " with --strict\n";
    return strict && warnings > 0;
}

}  // namespace

int run_report(const Options& options, std::ostream& out, std::ostream& err) {
    if (options.instructions) return run_instruction_report(options, out, err);
    try {
        const LoadedSides loaded = load_sides(options.folders);
        // Needs the loaded sides, whose sweep folders and party counts give the paths to compare,
        // and must come before the chart is written, which could otherwise replace measured
        // results.
        if (const auto clash =
                options.svg_path ? path_is_an_input(*options.svg_path, loaded) : std::nullopt) {
            err << kProgram << *clash << "; choose another chart path\n";
            return kExitUsage;
        }
        const ReportResult result =
            build_report(loaded, ReportRequest{options.unit, options.rank, options.at,
                                               options.fit_counts, options.machine_names});
        // Whether the sides span machines is known only from the built result, so this usage error
        // cannot be raised earlier.
        if (options.fail_if_slower_percent && result.machines) {
            err << kProgram
                << "--fail-if-slower: the two sides ran on different machines, and nothing is "
                   "gated across machines (a build's b differs from machine to machine by "
                   "design); compare two builds of one machine\n";
            return kExitUsage;
        }
        const std::string report = render_report(result, options.format, options.details);
        // Called without --strict too, since it also prints the findings; it then returns false
        // and the run goes on.
        if (report_findings(result.context.findings, options.strict, err)) return kExitBadInput;
        // A result across machines takes precedence over a ranking, and what is neither gets the
        // ordinary chart. An OutputError from here means the report is not printed either.
        if (options.svg_path)
            write_text_file(*options.svg_path, result.machines ? render_machines_svg(result)
                                               : result.ranking
                                                   ? render_ranking_svg(result)
                                                   : render_chart_svg(report_chart(result)));
        // Cleared so that the message below cannot quote a reason left over from an earlier call.
        errno = 0;
        out << report << std::flush;
        if (!out) {
            err << kProgram << "cannot write the report to standard output"
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return kExitBadInput;
        }
        // Without a comparison, as with a single folder, there is nothing to judge and the status
        // is success.
        if (options.fail_if_slower_percent && result.comparison) {
            const GateVerdict verdict =
                judge_slowdown(*result.comparison, *options.fail_if_slower_percent);
            err << kProgram << verdict.line << '\n';
            if (verdict.outcome == GateOutcome::slower) return kExitSlower;
        }
        return kExitSuccess;
    } catch (const UsageError& error) {
        err << kProgram << escaped(error.what()) << '\n';
        return kExitUsage;
    } catch (const InputError& error) {
        err << kProgram << escaped(error.what()) << '\n';
    } catch (const OutputError& error) {
        err << kProgram << escaped(error.what()) << '\n';
    }
    // Reached from the InputError and OutputError handlers alone; the other paths have returned by
    // now.
    return kExitBadInput;
}

}  // namespace kexbench::report
