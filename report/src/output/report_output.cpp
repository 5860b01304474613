#include "output/report_output.hpp"

#include <stdexcept>

#include "output/format_list.hpp"

namespace kexbench::report {

const ReportFormat& format_named(OutputFormat format) {
    const ReportFormat* found = find_format(format.name);
    if (!found) throw std::invalid_argument("no output format " + std::string(format.name));
    return *found;
}

std::string render_sweep_report(const SweepReport& report, OutputFormat format, bool details,
                                const ReportContext& context) {
    return format_named(format).sweep(report, details, context);
}

std::string render_comparison_report(const SweepComparison& comparison, const std::string& label_a,
                                     const std::string& label_b, OutputFormat format,
                                     const ReportContext& context) {
    return format_named(format).comparison(comparison, label_a, label_b, context);
}

}  // namespace kexbench::report
