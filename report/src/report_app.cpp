#include "report_app.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "chart.hpp"
#include "comparison.hpp"
#include "result_dir.hpp"
#include "sweep_report.hpp"
#include "text_file_writer.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kProgram = "kexbench-report: ";

// Why the chart path is one of the files the report reads, if it is: an existing result file
// reached by any path or link, or a result-file name in an input folder (the file may appear
// before a later run, and a second sweep must not find a chart there).
std::optional<std::string> chart_path_is_an_input(const Options& options) {
    if (!options.svg_path) return std::nullopt;
    const std::filesystem::path chart = *options.svg_path;
    const std::filesystem::path chart_folder =
        chart.parent_path().empty() ? std::filesystem::path(".") : chart.parent_path();
    const bool has_result_name = party_count_from_file_name(chart.filename().string()).has_value();
    for (const std::filesystem::path folder : options.folders) {
        std::error_code error;
        if (has_result_name && std::filesystem::equivalent(chart_folder, folder, error))
            return "--svg " + chart.string() + " is a result file name in " + folder.string() +
                   ", a folder being read";
        std::filesystem::directory_iterator entries(folder, error);
        for (const std::filesystem::directory_iterator end; !error && entries != end;
             entries.increment(error)) {
            const std::filesystem::path& input = entries->path();
            if (party_count_from_file_name(input.filename().string()) &&
                std::filesystem::equivalent(chart, input, error))
                return "--svg " + chart.string() + " is " + input.string() + ", a file being read";
        }
    }
    return std::nullopt;
}

std::string summarise(const Options& options) {
    const Sweep sweep = load_sweep(options.folders.front());
    const SweepReport report = summarize_sweep(sweep);
    if (options.svg_path)
        write_text_file(*options.svg_path,
                        render_chart_svg({chart_series(report, report.folder)},
                                         "kexbench: cycles per run by party count"));
    return render_sweep_report(report, options.format);
}

std::string compare(const Options& options) {
    const Sweep a = load_sweep(options.folders[0]);
    const Sweep b = load_sweep(options.folders[1]);
    const SweepComparison comparison = compare_sweeps(a, b);
    if (options.svg_path)
        write_text_file(
            *options.svg_path,
            render_chart_svg({chart_series(summarize_sweep(a), "A " + a.folder.string()),
                              chart_series(summarize_sweep(b), "B " + b.folder.string())},
                             "kexbench: cycles per run by party count, A vs B"));
    return render_comparison_report(comparison, a.folder.string(), b.folder.string(),
                                    options.format);
}

}  // namespace

int run_report(const Options& options, std::ostream& out, std::ostream& err) {
    if (const auto clash = chart_path_is_an_input(options)) {
        err << kProgram << *clash << "; choose another chart path\n";
        return kExitUsage;
    }
    try {
        const std::string text =
            options.folders.size() == 1 ? summarise(options) : compare(options);
        errno = 0;
        out << text << std::flush;
        if (!out) {
            err << kProgram << "cannot write the report to standard output"
                << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
            return kExitBadInput;
        }
        return kExitSuccess;
    } catch (const InputError& error) {
        err << kProgram << error.what() << '\n';
    } catch (const OutputError& error) {
        err << kProgram << error.what() << '\n';
    }
    return kExitBadInput;
}

}  // namespace kexbench::report
