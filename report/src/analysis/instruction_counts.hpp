// Instruction counts of kexbench's windows, summarised per party count with the cost model, and
// two sides compared exactly (a count is the same in every run, so no interval is needed).
// Offers summarise_instructions(), compare_instructions(), judge_instructions() and
// instruction_warnings().
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/cost_model.hpp"
#include "analysis/slowdown_gate.hpp"
#include "input/instruction_folder.hpp"

namespace kexbench::report {

struct InstructionCount {
    unsigned parties = 0;
    std::size_t runs = 0;
    double instructions = 0;  // per run: the median over the runs (all equal when no spread)
    std::uint64_t min = 0;
    std::uint64_t max = 0;
    // (max - min) / median in %: 0 when every run executed the same instructions; above 0 a
    // path that depends on the run (the device's opening in the process's first window, the
    // heap's growth in a count's first runs).
    double spread_percent = 0;
    std::size_t runs_off_median = 0;  // runs whose count is not the median
    double per_derivation = 0;        // instructions / (N (N - 1))
};

struct InstructionSummary {
    std::vector<InstructionCount> counts;  // ascending party count
    std::optional<CostModel> model;        // a and b in instructions, fitted to the medians
};

InstructionSummary summarise_instructions(
    const std::map<unsigned, std::vector<std::uint64_t>>& counts);

struct InstructionRow {
    unsigned parties = 0;
    double instructions_a = 0;
    double instructions_b = 0;
    double spread_percent_a = 0;
    double spread_percent_b = 0;
    double change_percent = 0;  // B / A - 1, exactly 0 for equal counts
    bool significant = false;   // the counts differ
};

struct InstructionComparison {
    InstructionSummary a;
    InstructionSummary b;
    std::vector<InstructionRow> rows;  // party counts on both sides, ascending
    std::vector<unsigned> only_in_a;
    std::vector<unsigned> only_in_b;
    std::optional<double> geomean_ratio;         // over the rows; exactly 1 when every row is equal
    bool geomean_significant = false;            // a row's counts differ
    std::optional<double> derivation_ratio;      // b of B / b of A
    std::optional<double> key_generation_ratio;  // a of B / a of A
};

InstructionComparison compare_instructions(InstructionSummary a, InstructionSummary b);

// --fail-if-slower on instructions: slower when the geomean change lies above +allowed %.
GateVerdict judge_instructions(const InstructionComparison& comparison, double allowed_percent);

// What the counts cannot vouch for, shown on standard error and in JSON's "warnings".
struct InstructionWarning {
    std::string kind;     // "malformed_context", "valgrind_versions_differ"
    std::string message;  // ready to show, names the files
    std::vector<std::string> files;
};

// A side's context.txt that its reader refused; two sides counted by different Valgrind
// versions, which may count some instructions differently.
std::vector<InstructionWarning> instruction_warnings(const InstructionSide& side);
std::vector<InstructionWarning> instruction_warnings(const InstructionSide& a,
                                                     const InstructionSide& b);

}  // namespace kexbench::report
