#include "report_app.hpp"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "chart.hpp"
#include "comparison.hpp"
#include "sweep_report.hpp"
#include "sweep_set.hpp"
#include "text_file_writer.hpp"

namespace kexbench::report {
namespace {

constexpr const char* kProgram = "kexbench-report: ";

std::string summarise(const Options& options) {
    const SweepReport report = summarize_side(load_sweep_set(options.folders.front()));
    if (options.svg_path)
        write_text_file(*options.svg_path,
                        render_chart_svg({chart_series(report, report.folder)},
                                         "kexbench: cycles per run by party count"));
    return render_sweep_report(report, options.format, options.details);
}

std::string compare(const Options& options) {
    const SweepSet a = load_sweep_set(options.folders[0]);
    const SweepSet b = load_sweep_set(options.folders[1]);
    const SweepComparison comparison = compare_sides(a, b);
    if (options.svg_path)
        write_text_file(
            *options.svg_path,
            render_chart_svg({chart_series(summarize_side(a), "A " + a.folder.string()),
                              chart_series(summarize_side(b), "B " + b.folder.string())},
                             "kexbench: cycles per run by party count, A vs B"));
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
