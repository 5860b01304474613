#include "analysis/report_result.hpp"

#include <algorithm>

#include "analysis/report_unit.hpp"
#include "analysis/reviewed_side.hpp"
#include "analysis/side_comparison.hpp"
#include "analysis/side_in_unit.hpp"
#include "analysis/side_levels.hpp"
#include "analysis/side_review.hpp"

namespace kexbench::report {

namespace {

// What a side's seconds are computed with: its counts' median core clock in core cycles, else
// the counter's frequency.
std::optional<double> side_clock_hz(const SideContext& side, Unit unit) {
    if (unit != Unit::core_cycles) return side.counter_hz;
    std::vector<double> clocks;
    for (const CoreCount& count : side.core_counts)
        if (count.core_hz > 0) clocks.push_back(count.core_hz);
    if (clocks.empty()) return std::nullopt;
    std::sort(clocks.begin(), clocks.end());
    const std::size_t half = clocks.size() / 2;
    return clocks.size() % 2 == 1 ? clocks[half] : (clocks[half - 1] + clocks[half]) / 2;
}

}  // namespace

ReportResult build_report(const LoadedSides& loaded, std::optional<Unit> unit) {
    return build_report(loaded, ReportRequest{unit, false, {}, std::nullopt});
}

ReportResult build_report(const LoadedSides& loaded, const ReportRequest& request) {
    const std::optional<Unit> unit = request.unit;
    const bool ranked = loaded.sides.size() > 2 || (request.rank && loaded.sides.size() == 2);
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
    // Each side against the first: of more than two, each finding once.
    for (std::size_t i = 1; i < sides.size(); ++i)
        for (Finding& finding : review_hosts(sides[0].set->sweeps, sides[0].review,
                                             sides[i].set->sweeps, sides[i].review))
            if (sides.size() == 2 ||
                std::none_of(context.findings.begin(), context.findings.end(),
                             [&](const Finding& f) { return f.message == finding.message; }))
                context.findings.push_back(std::move(finding));
    context.unit = choose_unit(unit, context, sides, folders);
    context.through_reference =
        context.unit == Unit::core_cycles && every_side_has_reference(sides);
    for (std::size_t i = 0; i < sides.size(); ++i)
        result.sides.push_back({&loaded.sides[i], folders[i],
                                summarise_in_unit(sides[i], context.unit, context.sides[i],
                                                  context.through_reference, request.fit_counts),
                                std::nullopt});
    // Raw pairs are judged on the counter's cycles as loaded: a ratio of two runs microseconds
    // apart does not depend on the unit, and the model ratios build on A's estimates in the unit.
    if (ranked) {
        std::vector<SweepReport> reports;
        std::vector<std::optional<double>> clocks;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            reports.push_back(result.sides[i].report);
            clocks.push_back(side_clock_hz(context.sides[i], context.unit));
        }
        result.ranking =
            rank_sides(sides, reports, folders, loaded, clocks, context.through_reference,
                       request.at, request.fit_counts, context.findings);
    } else if (sides.size() == 2) {
        result.comparison =
            compare_sides(sides[0], sides[1], loaded.runner, context.through_reference,
                          result.sides[0].report, result.sides[1].report, context.findings);
    }
    for (std::size_t i = 0; i < sides.size(); ++i) result.sides[i].core = std::move(sides[i].core);
    return result;
}

}  // namespace kexbench::report
