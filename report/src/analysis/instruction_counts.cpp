/*
 * Reduces each party count's instruction counts to a median with its spread, fits the cost model
 * to the medians, compares two such summaries and turns the result into a verdict. Each side goes
 * through summarise_instructions() by itself, then both go through compare_instructions(), whose
 * geomean ratio judge_instructions() holds against the allowed percentage. Medians are compared
 * exactly, so any difference between them is significant. The warnings are built from the sides
 * themselves and change neither figures nor verdict.
 */
#include "analysis/instruction_counts.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "common/number_format.hpp"
#include "formats/context_format.hpp"

namespace kexbench::report {
namespace {

// Takes a copy because it sorts, which leaves the caller's runs in their order. An even number of
// runs gives the mean of the middle two: 10, 14, 12, 20 give 13. The runs must not be empty, or
// the middle index would lie outside the vector.
double median_of(std::vector<std::uint64_t> sorted) {
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    if (sorted.size() % 2 == 1) return static_cast<double>(sorted[middle]);
    return (static_cast<double>(sorted[middle - 1]) + static_cast<double>(sorted[middle])) / 2;
}

// B's coefficient over A's, as the comparison's derivation and key generation ratios need it.
// Nothing when a side has no fitted model or when A's coefficient is zero, negative or not a
// number; the negated test catches the last. B's coefficient is not checked.
std::optional<double> ratio(const std::optional<CostModel>& a, const std::optional<CostModel>& b,
                            double CostModel::*coefficient) {
    if (!a || !b || !((*a).*coefficient > 0)) return std::nullopt;
    return (*b).*coefficient / (*a).*coefficient;
}

}  // namespace

InstructionSummary summarise_instructions(
    const std::map<unsigned, std::vector<std::uint64_t>>& counts) {
    InstructionSummary summary;
    std::vector<ModelPoint> points;
    for (const auto& [parties, runs] : counts) {
        // A count without runs gets neither a summary nor a model point; median_of() relies on
        // this.
        if (runs.empty()) continue;
        InstructionCount count;
        count.parties = parties;
        count.runs = runs.size();
        count.instructions = median_of(runs);
        const auto [low, high] = std::minmax_element(runs.begin(), runs.end());
        count.min = *low;
        count.max = *high;
        count.spread_percent =
            static_cast<double>(count.max - count.min) / count.instructions * 100;
        // The median of an even number of runs can lie between them, and then no run equals it:
        // 100, 100, 102, 102 have the median 101, so all four runs are off it.
        count.runs_off_median = static_cast<std::size_t>(
            std::count_if(runs.begin(), runs.end(), [&count](std::uint64_t run) {
                return static_cast<double>(run) != count.instructions;
            }));
        // N parties make N (N - 1) derivations, so 4 parties divide by 12. One party would divide
        // by zero and keeps the default 0. The 1.0 makes the product a double, which cannot wrap
        // as an unsigned one could.
        if (parties > 1) count.per_derivation = count.instructions / (parties * (parties - 1.0));
        summary.counts.push_back(count);
        points.push_back({parties, count.instructions});
    }
    summary.model = fit_cost_model(points);
    return summary;
}

InstructionComparison compare_instructions(InstructionSummary a, InstructionSummary b) {
    InstructionComparison comparison;
    double log_sum = 0;
    for (const InstructionCount& count_a : a.counts) {
        // Counts are matched by party number, not by position, so a count that one side lacks does
        // not shift the rows after it. The rows keep A's ascending order.
        const auto match = std::find_if(b.counts.begin(), b.counts.end(), [&](const auto& count) {
            return count.parties == count_a.parties;
        });
        if (match == b.counts.end()) {
            comparison.only_in_a.push_back(count_a.parties);
            continue;
        }
        InstructionRow row;
        row.parties = count_a.parties;
        row.instructions_a = count_a.instructions;
        row.instructions_b = match->instructions;
        row.spread_percent_a = count_a.spread_percent;
        row.spread_percent_b = match->spread_percent;
        row.significant = row.instructions_b != row.instructions_a;
        // Equal counts give exactly 0 and a ratio of exactly 1, not a rounding of them.
        if (row.significant) {
            row.change_percent = (row.instructions_b / row.instructions_a - 1) * 100;
            log_sum += std::log(row.instructions_b / row.instructions_a);
        }
        comparison.geomean_significant = comparison.geomean_significant || row.significant;
        comparison.rows.push_back(row);
    }
    for (const InstructionCount& count_b : b.counts)
        if (std::none_of(a.counts.begin(), a.counts.end(),
                         [&](const auto& count) { return count.parties == count_b.parties; }))
            comparison.only_in_b.push_back(count_b.parties);
    // Equal rows add nothing to the log sum but still count in the divisor: one row at 1.1 and one
    // equal row give exp(log(1.1) / 2), about 1.049. Without a common party count the ratio stays
    // empty, which judge_instructions() reports as unproven.
    if (!comparison.rows.empty())
        comparison.geomean_ratio =
            comparison.geomean_significant
                ? std::exp(log_sum / static_cast<double>(comparison.rows.size()))
                : 1.0;
    comparison.derivation_ratio = ratio(a.model, b.model, &CostModel::derivation);
    comparison.key_generation_ratio = ratio(a.model, b.model, &CostModel::key_generation_per_party);
    // Moved last, because the loops and ratios above still read both summaries.
    comparison.a = std::move(a);
    comparison.b = std::move(b);
    return comparison;
}

// The limit itself still passes: with 0.5 % allowed, a ratio of 1.004 is a change of 0.4 % and
// within, and only a change above 0.5 % is slower. The slower test comes first, then any drop is
// below, so within is left for changes from 0 up to the limit.
GateVerdict judge_instructions(const InstructionComparison& comparison, double allowed_percent) {
    const std::string allowed = format_percent(allowed_percent, true);
    if (!comparison.geomean_ratio)
        return {GateOutcome::unproven,
                "unproven: no party count on both sides, so B is not shown to execute more "
                "instructions than A by more than " +
                    allowed};
    const double change = (*comparison.geomean_ratio - 1) * 100;
    // Exact: a change of a few hundredths of a percent is the point of counting.
    const std::string figures = "geomean change in instructions " +
                                std::string(change > 0 ? "+" : "") + format_exact(change) + "%";
    if (change > allowed_percent)
        return {GateOutcome::slower, "slower: B executes more instructions than A by more than " +
                                         allowed + " (" + figures + ")"};
    if (change < 0)
        return {GateOutcome::below,
                "below: B executes fewer instructions than A (" + figures + ")"};
    return {GateOutcome::within,
            "within: B does not execute more instructions than A by more than " + allowed + " (" +
                figures + ")"};
}

std::vector<InstructionWarning> instruction_warnings(const InstructionSide& side) {
    std::vector<InstructionWarning> warnings;
    if (side.context_problem)
        warnings.push_back(
            {"malformed_context",
             *side.context_problem + "; the counts are reported without the context",
             {(std::filesystem::path(side.folder) / formats::kContextFileName).string()}});
    return warnings;
}

// A's own warnings come first, then B's, then the one that needs both sides.
std::vector<InstructionWarning> instruction_warnings(const InstructionSide& a,
                                                     const InstructionSide& b) {
    std::vector<InstructionWarning> warnings = instruction_warnings(a);
    for (InstructionWarning& warning : instruction_warnings(b))
        warnings.push_back(std::move(warning));
    if (a.counting.valgrind != b.counting.valgrind) {
        const std::string file_a =
            (std::filesystem::path(a.folder) / formats::kCountingFileName).string();
        const std::string file_b =
            (std::filesystem::path(b.folder) / formats::kCountingFileName).string();
        warnings.push_back({"valgrind_versions_differ",
                            "A was counted by Valgrind " + a.counting.valgrind + " (" + file_a +
                                ") and B by Valgrind " + b.counting.valgrind + " (" + file_b +
                                "): versions may count some instructions differently, so part "
                                "of a change may be the tool's; count both with one Valgrind",
                            {file_a, file_b}});
    }
    return warnings;
}

}  // namespace kexbench::report
