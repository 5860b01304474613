#include "report_app.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "chart_data.hpp"
#include "comparison.hpp"
#include "result_dir.hpp"
#include "run_context.hpp"
#include "sweep_report.hpp"
#include "text_file_writer.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kProgram = "kexbench-report: ";

std::string summarise(const Options& options) {
    const Sweep sweep = load_sweep(options.folders.front());
    const SweepReport report = summarize_sweep(sweep);
    if (options.svg_path) {
        const auto context = read_run_context(sweep.folder);
        ChartData chart;
        chart.title = "kexbench: " + report.folder;
        chart.sides.push_back(
            chart_side(sweep, report, side_label(context, report.folder), std::nullopt));
        write_text_file(*options.svg_path, render_chart_svg(chart));
    }
    return render_sweep_report(report, options.format);
}

std::string compare(const Options& options) {
    const Sweep a = load_sweep(options.folders[0]);
    const Sweep b = load_sweep(options.folders[1]);
    const SweepComparison comparison = compare_sweeps(a, b);
    if (options.svg_path) {
        ChartData chart;
        chart.title = "kexbench: B against A";
        chart.sides.push_back(chart_side(
            a, summarize_sweep(a), "A " + side_label(read_run_context(a.folder), a.folder.string()),
            std::nullopt));
        chart.sides.push_back(chart_side(
            b, summarize_sweep(b), "B " + side_label(read_run_context(b.folder), b.folder.string()),
            std::nullopt));
        std::vector<ChartChange> changes;
        for (const CountComparison& row : comparison.counts)
            if (row.change_percent) changes.push_back({row.parties, *row.change_percent, {}, {}});
        chart.changes = changes;
        write_text_file(*options.svg_path, render_chart_svg(chart));
    }
    return render_comparison_report(comparison, a.folder.string(), b.folder.string(),
                                    options.format);
}

}  // namespace

int run_report(const Options& options, std::ostream& out, std::ostream& err) {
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
