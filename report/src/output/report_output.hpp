// Renders a report's result in a format named by OutputFormat, through the list of formats.
// Offers render_report(), render_sweep_report(), render_comparison_report() and format_named().
#pragma once

#include <string>

#include "analysis/comparison.hpp"
#include "analysis/report_result.hpp"
#include "analysis/sweep_report.hpp"
#include "output/report_format.hpp"

namespace kexbench::report {

// One side's report, or B against A when the result has a comparison. `details` adds the
// classic statistics table (median, mean, spread...) to text and markdown; CSV and JSON always
// carry them.
std::string render_report(const ReportResult& result, OutputFormat format, bool details = false);

// A result of one summary or comparison alone, with `context` (the sweeps' contexts, the unit,
// the warnings): for callers that built the figures themselves.
std::string render_sweep_report(const SweepReport& report, OutputFormat format,
                                bool details = false, const ReportContext& context = {});

// `label_a` and `label_b` name the two folders in the text and markdown headings.
std::string render_comparison_report(const SweepComparison& comparison, const std::string& label_a,
                                     const std::string& label_b, OutputFormat format,
                                     const ReportContext& context = {});

// The format of that name; throws std::invalid_argument for one not in the list.
const ReportFormat& format_named(OutputFormat format);

}  // namespace kexbench::report
