// Renders instruction counts, one side or a comparison: as a table in any table format's
// renderer, with its lines around it in a document, or as JSON (with "unit": "instructions").
// Offers render_instruction_summary(), render_instruction_comparison(),
// instruction_summary_json() and instruction_comparison_json().
#pragma once

#include <string>

#include "analysis/instruction_counts.hpp"
#include "input/instruction_folder.hpp"
#include "output/table.hpp"

namespace kexbench::report {

// `document`: the folders' lines, the model and the ratios around the table (text, markdown);
// otherwise the table alone (CSV).
std::string render_instruction_summary(const InstructionSide& side,
                                       const InstructionSummary& summary,
                                       std::string (*render)(const Table&), bool document);

std::string render_instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                          const InstructionComparison& comparison,
                                          std::string (*render)(const Table&), bool document);

std::string instruction_summary_json(const InstructionSide& side,
                                     const InstructionSummary& summary);

std::string instruction_comparison_json(const InstructionSide& a, const InstructionSide& b,
                                        const InstructionComparison& comparison);

}  // namespace kexbench::report
