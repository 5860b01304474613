/*
 * Turns a report into text along one of two paths, chosen by whether document_ holds a style. With
 * one, the markup functions lay out the whole document; without one, the exact tables are built
 * and passed to render_. The instruction reports do not branch here: they hand on the renderer and
 * a flag that says which path applies.
 */
#include "output/table_format.hpp"

#include "output/comparison_table.hpp"
#include "output/instruction_output.hpp"
#include "output/machines_output.hpp"
#include "output/markup_format.hpp"
#include "output/ranking_output.hpp"
#include "output/sweep_tables.hpp"

namespace kexbench::report {

std::string TableFormat::sweep(const ReportResult& result, bool details) const {
    if (document_) return markup_sweep(result, details, *document_);
    // Needs at least one side in the result. `details` has no effect here, as the exact table
    // already includes the classic statistics.
    return render_(
        sweep_table(result.sides.front().report, CellStyle::exact, side_unit(result.context, 0)));
}

std::string TableFormat::comparison(const ReportResult& result) const {
    if (document_) return markup_comparison(result, *document_);
    // Needs result.comparison to hold a value; side 0 is A and side 1 is B.
    return render_(comparison_table(*result.comparison, CellStyle::exact,
                                    side_unit(result.context, 0), side_unit(result.context, 1)));
}

// CSV: the builds, then (with --at) after a blank line the predicted setups.
std::string TableFormat::ranking(const ReportResult& result) const {
    if (document_) return markup_ranking(result, *document_);
    std::string out = render_(ranking_table(*result.ranking, CellStyle::exact));
    // The single '\n' makes a blank line only when render_ ends the first table's last row with a
    // line break.
    if (!result.ranking->at.empty())
        out += '\n' + render_(prediction_table(*result.ranking, CellStyle::exact));
    return out;
}

// CSV: one row per build and machine.
std::string TableFormat::machines(const ReportResult& result) const {
    if (document_) return markup_machines(result, *document_);
    return render_(machines_exact_table(*result.machines));
}

std::string TableFormat::instruction_sweep(const InstructionSide& side,
                                           const InstructionSummary& summary) const {
    return render_instruction_summary(side, summary, render_, document_.has_value());
}

std::string TableFormat::instruction_comparison(const InstructionSide& a, const InstructionSide& b,
                                                const InstructionComparison& comparison) const {
    return render_instruction_comparison(a, b, comparison, render_, document_.has_value());
}

}  // namespace kexbench::report
