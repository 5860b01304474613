/*
 * Summarises, compares or ranks folders of instruction counts and turns the outcome into an exit
 * status. The number of folders and the rank option choose one of three branches, each of which
 * leaves a finished report string and a list of warnings. Only then is anything printed: the
 * warnings to `err`, the report to `out`, and the gate's verdict to `err`. A folder that fails to
 * load therefore leaves `out` untouched, its InputError ending in the handler at the bottom.
 */
#include "app/instruction_report.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/instruction_counts.hpp"
#include "input/instruction_folder.hpp"
#include "input/result_file.hpp"
#include "output/escaped_text.hpp"
#include "output/instruction_output.hpp"
#include "output/report_output.hpp"

namespace kexbench::report {

// `options.folders` must hold at least one name, because the first is loaded whatever the branch.
int run_instruction_report(const Options& options, std::ostream& out, std::ostream& err) {
    constexpr const char* kProgram = "kexbench-report: ";
    if (options.svg_path) {
        err << kProgram << "--svg charts times; instruction counts have no chart\n";
        return kExitUsage;
    }
    try {
        std::string report;
        std::optional<GateVerdict> verdict;
        std::vector<InstructionWarning> warnings;
        const InstructionSide a = load_instruction_folder(options.folders.front());
        // Three or more folders are ranked with or without the rank option; two are ranked only
        // with it.
        if (options.folders.size() > 2 || options.rank) {
            // Ranked exactly: each folder's model, no intervals to judge by.
            std::vector<std::string> folders;
            // These three vectors run in parallel: entry i of each describes the same folder, in
            // command-line order.
            std::vector<std::optional<std::string>> crypto;
            std::vector<InstructionSummary> summaries;
            ReportResult result;
            for (const std::string& folder : options.folders) {
                // The first folder is already in `a`, so it is copied instead of being read from
                // disk again.
                const InstructionSide side =
                    folder == options.folders.front() ? a : load_instruction_folder(folder);
                for (InstructionWarning& warning : instruction_warnings(side))
                    warnings.push_back(std::move(warning));
                folders.push_back(folder);
                crypto.push_back(side.crypto);
                summaries.push_back(summarise_instructions(side.counts));
                // The ranking's sides are built for sweeps; a folder of counts fills in just its
                // name and a sweep count of 1.
                SweepReport one;
                one.sweeps = 1;
                result.sides.push_back({nullptr, folder, one, std::nullopt});
            }
            result.ranking = rank_instructions(folders, crypto, summaries, options.at);
            report = format_named(options.format).ranking(result);
        } else if (options.folders.size() == 1) {
            warnings = instruction_warnings(a);
            report =
                format_named(options.format).instruction_sweep(a, summarise_instructions(a.counts));
        } else {
            const InstructionSide b = load_instruction_folder(options.folders.back());
            warnings = instruction_warnings(a, b);
            const InstructionComparison comparison = compare_instructions(
                summarise_instructions(a.counts), summarise_instructions(b.counts));
            report = format_named(options.format).instruction_comparison(a, b, comparison);
            // The verdict is set in this branch alone; the other two leave it empty and skip the
            // gate below.
            if (options.fail_if_slower_percent)
                verdict = judge_instructions(comparison, *options.fail_if_slower_percent);
        }
        // As a sweep's warnings: before the report, and fatal with --strict.
        for (const InstructionWarning& warning : warnings)
            err << kProgram << (options.strict ? "error: " : "warning: ")
                << escaped(warning.message) << '\n';
        // Returning here keeps `out` empty, so a strict run that fails has no report to be
        // mistaken for a good one.
        if (options.strict && !warnings.empty()) {
            err << kProgram << "stopping: " << warnings.size() << " warning"
                << (warnings.size() > 1 ? "s" : "") << " with --strict\n";
            return kExitBadInput;
        }
        // A failed stream write need not set errno, so a value left by an earlier call would be
        // printed as the reason. The flush brings out buffered write errors while the exit status
        // can still show them.
        errno = 0;
        out << report << std::flush;
        if (!out) {
            err << kProgram << "cannot write the report to standard output"
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return kExitBadInput;
        }
        // Judged after the report is out, so a run that ends in kExitSlower has still printed the
        // figures behind it.
        if (verdict) {
            err << kProgram << verdict->line << '\n';
            if (verdict->outcome == GateOutcome::slower) return kExitSlower;
        }
        return kExitSuccess;
    } catch (const InputError& error) {
        err << kProgram << escaped(error.what()) << '\n';
        return kExitBadInput;
    }
}

}  // namespace kexbench::report
