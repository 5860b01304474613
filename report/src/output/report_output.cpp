#include "output/report_output.hpp"

#include <stdexcept>

#include "output/format_list.hpp"

namespace kexbench::report {

const ReportFormat& format_named(OutputFormat format) {
    const ReportFormat* found = find_format(format.name);
    if (!found) throw std::invalid_argument("no output format " + std::string(format.name));
    return *found;
}

std::string render_report(const ReportResult& result, OutputFormat format, bool details) {
    const ReportFormat& named = format_named(format);
    if (result.machines) return named.machines(result);
    if (result.ranking) return named.ranking(result);
    return result.comparison ? named.comparison(result) : named.sweep(result, details);
}

std::string render_sweep_report(const SweepReport& report, OutputFormat format, bool details,
                                const ReportContext& context) {
    ReportResult result{context, {}, std::nullopt, std::nullopt, std::nullopt};
    result.sides.push_back({nullptr, report.folder, report, std::nullopt});
    return render_report(result, format, details);
}

std::string render_comparison_report(const SweepComparison& comparison, const std::string& label_a,
                                     const std::string& label_b, OutputFormat format,
                                     const ReportContext& context) {
    ReportResult result{context, {}, comparison, std::nullopt, std::nullopt};
    result.sides.push_back({nullptr, label_a, {}, std::nullopt});
    result.sides.push_back({nullptr, label_b, {}, std::nullopt});
    return render_report(result, format);
}

}  // namespace kexbench::report
