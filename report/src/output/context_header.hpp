// The context lines above a report, as benchstat prints "cpu:" lines: for one sweep its
// context.txt, for several sweeps each value as briefly as it stays exact: once when shared, once
// per side when each side shares it, per sweep otherwise; the counter frequency in GHz and the
// sweeps' times as one span per side. Offers ContextSide and context_header().
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/report_result.hpp"
#include "input/run_context.hpp"

namespace kexbench::report {

struct ContextSide {
    std::string name;                     // "A" or "B" in a comparison; empty for the only side
    std::vector<LabelledContext> sweeps;  // labelled as in a list of all sweeps
};

// Sweeps whose counter frequencies lie this close (relative spread) are shown as one figure.
inline constexpr double kTscAgreement = 0.001;

// Plain "key: value" lines, or markdown list items when `markdown` is set; empty when there is
// nothing to say. Text lines stay within 100 columns: a long value wraps at its spaces.
std::string context_header(const std::vector<ContextSide>& sides, bool markdown);

}  // namespace kexbench::report
