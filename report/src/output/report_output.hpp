// Renders a side's report or a comparison in a format named by OutputFormat, through the list of
// formats. Offers render_sweep_report() and render_comparison_report().
#pragma once

#include <string>

#include "analysis/comparison.hpp"
#include "analysis/sweep_report.hpp"
#include "output/report_context.hpp"
#include "output/report_format.hpp"

namespace kexbench::report {

// `details` adds the classic statistics table (median, mean, spread...) to text and markdown;
// CSV and JSON always carry them.
// `context` adds the sweeps' contexts, the unit (times as well as cycles) and the warnings.
std::string render_sweep_report(const SweepReport& report, OutputFormat format,
                                bool details = false, const ReportContext& context = {});

// `label_a` and `label_b` name the two folders in the text and markdown headings.
std::string render_comparison_report(const SweepComparison& comparison, const std::string& label_a,
                                     const std::string& label_b, OutputFormat format,
                                     const ReportContext& context = {});

// The format of that name; throws std::invalid_argument for one not in the list.
const ReportFormat& format_named(OutputFormat format);

}  // namespace kexbench::report
