#include "analysis/report_result.hpp"

#include "analysis/report_unit.hpp"
#include "analysis/reviewed_side.hpp"
#include "analysis/side_comparison.hpp"
#include "analysis/side_in_unit.hpp"
#include "analysis/side_levels.hpp"
#include "analysis/side_review.hpp"

namespace kexbench::report {

ReportResult build_report(const LoadedSides& loaded, std::optional<Unit> unit) {
    std::vector<ReviewedSide> sides;
    for (const LoadedSide& side : loaded.sides) sides.push_back(review(side));
    ReportResult result;
    ReportContext& context = result.context;
    std::vector<std::string> folders;
    for (const ReviewedSide& side : sides) {
        context.sides.push_back(side_context(side));
        folders.push_back(side.set->folder.string());
        auto& findings = context.findings;
        findings.insert(findings.end(), side.review.findings.begin(), side.review.findings.end());
        findings.insert(findings.end(), side.readings.findings.begin(),
                        side.readings.findings.end());
    }
    if (sides.size() == 2)
        for (Finding& finding : review_hosts(sides[0].set->sweeps, sides[0].review,
                                             sides[1].set->sweeps, sides[1].review))
            context.findings.push_back(std::move(finding));
    context.unit = choose_unit(unit, context, sides, folders);
    context.through_reference =
        context.unit == Unit::core_cycles && every_side_has_reference(sides);
    for (std::size_t i = 0; i < sides.size(); ++i)
        result.sides.push_back(
            {&loaded.sides[i], folders[i],
             summarise_in_unit(sides[i], context.unit, context.sides[i], context.through_reference),
             std::nullopt});
    // Raw pairs are judged on the counter's cycles as loaded: a ratio of two runs microseconds
    // apart does not depend on the unit, and the model ratios build on A's estimates in the unit.
    if (sides.size() == 2)
        result.comparison =
            compare_sides(sides[0], sides[1], loaded.runner, context.through_reference,
                          result.sides[0].report, result.sides[1].report, context.findings);
    for (std::size_t i = 0; i < sides.size(); ++i) result.sides[i].core = std::move(sides[i].core);
    return result;
}

}  // namespace kexbench::report
