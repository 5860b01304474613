#include "app/report_app.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/report_result.hpp"
#include "analysis/report_unit.hpp"
#include "analysis/slowdown_gate.hpp"
#include "app/instruction_report.hpp"
#include "input/loaded_side.hpp"
#include "input/result_dir.hpp"
#include "input/run_context.hpp"
#include "input/runner_record.hpp"
#include "output/chart_data.hpp"
#include "output/escaped_text.hpp"
#include "output/machines_chart.hpp"
#include "output/ranking_chart.hpp"
#include "output/report_output.hpp"
#include "output/text_file_writer.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kProgram = "kexbench-report: ";

// The files a sweep folder holds besides its results, as kexbench and scripts/compare.sh name
// them; compare.sh keeps runner.txt beside the sets it writes.
constexpr std::array<std::string_view, 4> kSweepFolderFiles{kContextFileName, "summary.txt",
                                                            "stderr.txt", kRunnerFileName};

// "<N>.txt" or its core-clock readings, "<N>.readings.txt".
bool result_or_readings_name(const std::string& name) {
    constexpr std::string_view readings = ".readings.txt";
    if (name.size() > readings.size() && name.ends_with(readings))
        return party_count_from_file_name(name.substr(0, name.size() - readings.size()) + ".txt")
            .has_value();
    return party_count_from_file_name(name).has_value();
}

// Why the chart path is one of the files the report reads or a sweep folder holds, if it is:
// such a file reached by any path or link, or such a name in a folder being read (a result file
// may appear before a later run, and a second report must not find a chart there).
std::optional<std::string> chart_path_is_an_input(const Options& options,
                                                  const LoadedSides& loaded) {
    if (!options.svg_path) return std::nullopt;
    const std::filesystem::path chart = *options.svg_path;
    const std::filesystem::path chart_folder =
        chart.parent_path().empty() ? std::filesystem::path(".") : chart.parent_path();
    const std::string name = chart.filename().string();
    const bool reserved_name = result_or_readings_name(name) ||
                               std::find(kSweepFolderFiles.begin(), kSweepFolderFiles.end(),
                                         name) != kSweepFolderFiles.end();
    std::vector<std::filesystem::path> folders;
    for (const LoadedSide& loaded_side : loaded.sides) {
        const SweepSet& side = loaded_side.set;
        folders.push_back(side.folder);
        if (side.sweeps.front().folder != side.folder)  // a set: compare.sh's files beside it
            folders.push_back(side.folder.parent_path().empty() ? std::filesystem::path(".")
                                                                : side.folder.parent_path());
        for (const Sweep& sweep : side.sweeps) folders.push_back(sweep.folder);
    }
    std::error_code error;
    for (const std::filesystem::path& folder : folders) {
        if (reserved_name && std::filesystem::equivalent(chart_folder, folder, error))
            return "--svg " + chart.string() + " would take the name of a results file in " +
                   folder.string() + " (result folders hold <N>.txt, <N>.readings.txt, " +
                   kContextFileName + ", summary.txt, stderr.txt and " + kRunnerFileName + ")";
        for (const std::string_view file : kSweepFolderFiles) {
            const std::filesystem::path input = folder / file;
            if (std::filesystem::equivalent(chart, input, error))
                return "--svg " + chart.string() + " is " + input.string() +
                       ", a file of a folder being read";
        }
    }
    for (const LoadedSide& side : loaded.sides)
        for (const Sweep& sweep : side.set.sweeps)
            for (const PartyResult& result : sweep.results) {
                const std::filesystem::path input =
                    sweep.folder / (std::to_string(result.parties) + ".txt");
                if (std::filesystem::equivalent(chart, input, error))
                    return "--svg " + chart.string() + " is " + input.string() +
                           ", a file being read";
            }
    return std::nullopt;
}

// Warnings and notes on `err`; true when --strict makes them fatal.
bool report_findings(const std::vector<Finding>& findings, bool strict, std::ostream& err) {
    std::size_t warnings = 0;
    for (const Finding& finding : findings) {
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
        if (const auto clash = chart_path_is_an_input(options, loaded)) {
            err << kProgram << *clash << "; choose another chart path\n";
            return kExitUsage;
        }
        const ReportResult result =
            build_report(loaded, ReportRequest{options.unit, options.rank, options.at,
                                               options.fit_counts, options.machine_names});
        if (options.fail_if_slower_percent && result.machines) {
            err << kProgram
                << "--fail-if-slower: the two sides ran on different machines, and nothing is "
                   "gated across machines (a build's b differs from machine to machine by "
                   "design); compare two builds of one machine\n";
            return kExitUsage;
        }
        const std::string report = render_report(result, options.format, options.details);
        if (report_findings(result.context.findings, options.strict, err)) return kExitBadInput;
        if (options.svg_path)
            write_text_file(*options.svg_path, result.machines ? render_machines_svg(result)
                                               : result.ranking
                                                   ? render_ranking_svg(result)
                                                   : render_chart_svg(report_chart(result)));
        errno = 0;
        out << report << std::flush;
        if (!out) {
            err << kProgram << "cannot write the report to standard output"
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return kExitBadInput;
        }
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
    return kExitBadInput;
}

}  // namespace kexbench::report
