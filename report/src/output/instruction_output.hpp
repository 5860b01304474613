// Renders instruction counts, one side or a comparison, as text, markdown, CSV or JSON (with
// "unit": "instructions"). Offers render_instruction_summary() and
// render_instruction_comparison().
#pragma once

#include <string>

#include "analysis/instruction_counts.hpp"
#include "input/instruction_folder.hpp"
#include "output/report_output.hpp"

namespace kexbench::report {

std::string render_instruction_summary(const InstructionSide& side,
                                       const InstructionSummary& summary, OutputFormat format);

std::string render_instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                          const InstructionComparison& comparison,
                                          OutputFormat format);

}  // namespace kexbench::report
