// The notes under a report's table in text and markdown: what the estimate is, what core
// cycles are, steadiness and what to do about it, and how a comparison was judged.
// Offers WhatRan, estimate_note(), core_notes(), steadiness_verdict() and comparison_notes().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "analysis/comparison.hpp"
#include "analysis/estimator.hpp"
#include "output/markup_style.hpp"
#include "output/report_context.hpp"

namespace kexbench::report {

// What to do about unsteady counts depends on what was run: a lone sweep, a set, or a comparison
// that scripts/compare.sh may already have made.
enum class WhatRan {
    one_sweep,
    set,
    comparison_with_a_single_sweep,
    comparison_of_sets,
    lockstep_pair,
};

// One line (or list item) per note, each ending in a newline.
std::string estimate_note(std::size_t sweeps, const Style& style,
                          const HeadlineEstimator& statistic, bool core = false);
std::string core_notes(const ReportContext& context, const Style& style);
// One verdict for the whole report, below its table; `pinned`: every sweep ran pinned to one CPU.
std::string steadiness_verdict(const std::vector<unsigned>& unsteady, std::size_t total,
                               WhatRan what, bool pinned, const Style& style);
bool pinned_to_one_cpu(const ReportContext& context);
std::string comparison_notes(const SweepComparison& comparison, const Style& style,
                             const ReportContext& context);

}  // namespace kexbench::report
