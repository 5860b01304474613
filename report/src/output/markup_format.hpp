// The report as a document with headings, contexts and notes around its tables, which the
// document table formats (text, markdown) share. Offers markup_sweep() and markup_comparison().
#pragma once

#include <string>

#include "analysis/report_result.hpp"
#include "output/markup_style.hpp"

namespace kexbench::report {

// One side's document; `details` adds the classic statistics.
std::string markup_sweep(const ReportResult& result, bool details, const Style& style);

// B against A.
std::string markup_comparison(const ReportResult& result, const Style& style);

}  // namespace kexbench::report
