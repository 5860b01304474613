/*
 * Builds a report in one of two ways. Sides from one machine are reviewed, given a common unit,
 * summarised in it, and then ranked or compared. Sides from several machines go to
 * machine_report(), which calls build_report() again for each machine's pooled sides and copies
 * the resulting rankings into one table. Within a report the reviewed sides, their contexts, the
 * folder names and the result's sides share one index, so their order must stay the same
 * throughout.
 */
#include "analysis/report_result.hpp"

#include <algorithm>
#include <filesystem>

#include "analysis/report_unit.hpp"
#include "analysis/reviewed_side.hpp"
#include "analysis/side_comparison.hpp"
#include "analysis/side_in_unit.hpp"
#include "analysis/side_levels.hpp"
#include "analysis/side_review.hpp"
#include "input/result_file.hpp"

namespace kexbench::report {

namespace {

// What a side's seconds are computed with: its counts' median core clock in core cycles, else
// the counter's frequency.
std::optional<double> side_clock_hz(const SideContext& side, Unit unit) {
    if (unit != Unit::core_cycles) return side.counter_hz;
    std::vector<double> clocks;
    // Counts without a positive clock are left out; if none is left, the side has no clock and its
    // times cannot be computed.
    for (const CoreCount& count : side.core_counts)
        if (count.core_hz > 0) clocks.push_back(count.core_hz);
    if (clocks.empty()) return std::nullopt;
    std::sort(clocks.begin(), clocks.end());
    const std::size_t half = clocks.size() / 2;
    // An even number of clocks averages the middle two: 3.0, 3.2, 3.4 and 3.8 GHz give 3.3 GHz.
    return clocks.size() % 2 == 1 ? clocks[half] : (clocks[half - 1] + clocks[half]) / 2;
}

// Two findings are the same when their messages match, whatever their kind or files; the one added
// first is kept.
void add_once(std::vector<Finding>& findings, Finding finding) {
    if (std::none_of(findings.begin(), findings.end(),
                     [&](const Finding& f) { return f.message == finding.message; }))
        findings.push_back(std::move(finding));
}

// Three names become "a, b and c", two "a and b", and a single name stands as it is.
std::string list_of(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// Builds with a cell on the first machine first, by their rank there, then by the next machine's.
bool before(const MachineBuild& x, const MachineBuild& y) {
    // The first machine on which the two builds differ decides, and a missing cell sorts after any
    // rank. A build that ran only on the second machine thus follows every build with a cell on
    // the first, even if it ranks first on its own machine. Both builds need equally many cells,
    // one per machine.
    for (std::size_t m = 0; m < x.cells.size(); ++m) {
        const auto& a = x.cells[m];
        const auto& b = y.cells[m];
        if (a && b && a->rank != b->rank) return a->rank < b->rank;
        if (a.has_value() != b.has_value()) return a.has_value();
    }
    return false;
}

// Each machine's builds ranked as that machine's own report ranks them; nothing across machines.
ReportResult machine_report(const LoadedSides& loaded, const MachineGroups& groups,
                            const ReportRequest& request) {
    // These requests are refused before any machine's report is built. Past this point the unit is
    // either core cycles or left open.
    if (request.unit && *request.unit != Unit::core_cycles)
        throw UsageError(
            "the sides ran on " + std::to_string(groups.machines.size()) +
            " machines: a table across machines gives core cycles (counter ticks differ from "
            "machine to machine), with seconds at each machine's core clock; leave out --unit");
    if (!request.at.empty())
        throw UsageError("--at: the sides ran on " + std::to_string(groups.machines.size()) +
                         " machines, whose table has no predicted setups; rank each machine's "
                         "folders alone for them");
    std::vector<std::string> cpu_names;
    for (const MachineGroup& group : groups.machines) cpu_names.push_back(machine_name(group.key));
    if (!request.machine_names.empty() && request.machine_names.size() != cpu_names.size())
        throw UsageError("--machine-names gives " + std::to_string(request.machine_names.size()) +
                         " names for " + std::to_string(cpu_names.size()) +
                         " machines (in the order they first appear: " + list_of(cpu_names) + ")");
    ReportResult result;
    result.context.unit = Unit::core_cycles;
    MachineTable table;
    // Every build starts with an empty cell for each machine, so cells can be assigned by machine
    // index below; one that stays empty means the build has no result there.
    for (const BuildRow& row : groups.rows)
        table.builds.push_back({row.label, row.crypto, row.crypto_code,
                                std::vector<std::optional<MachineCell>>(groups.machines.size())});
    bool through_reference = true;
    for (std::size_t m = 0; m < groups.machines.size(); ++m) {
        const MachineGroup& group = groups.machines[m];
        const bool named = !request.machine_names.empty();
        table.machines.push_back({named ? request.machine_names[m] : cpu_names[m], named,
                                  group.key.cpu, group.key.cpu_features, group.virtual_machine});
        // Three indices meet in this loop: build.side counts the pooled sides of this machine,
        // group.sides maps it to the loaded sides behind it, and group.rows maps it to the build's
        // row in the table.
        const LoadedSides sides = pooled_sides(loaded, group);
        // Ranking is requested explicitly so that a machine with only one or two sides still
        // yields own.ranking, which is dereferenced below. The machine names are left out because
        // build_report() rejects them for sides of a single machine.
        const ReportResult own =
            build_report(sides, ReportRequest{request.unit, true, {}, request.fit_counts, {}});
        // With the unit left open, a machine's own report may settle on another one. A single such
        // machine ends the whole table, as its figures could not stand beside the others'.
        if (own.context.unit != Unit::core_cycles)
            throw InputError("the sides ran on " + std::to_string(groups.machines.size()) +
                             " machines (" + list_of(cpu_names) +
                             "), whose table is in core cycles, but core cycles are not "
                             "available: " +
                             own.context.core_cycles_unavailable.value_or("no readings") +
                             "; report each machine's folders alone for counter ticks");
        // Stays true only if every machine's report went through the reference.
        through_reference = through_reference && own.context.through_reference;
        // Reports of different machines can carry the same message, which is then listed once.
        for (const Finding& finding : own.context.findings)
            add_once(result.context.findings, finding);
        const std::vector<RankedBuild>& ranked = own.ranking->builds;
        for (std::size_t r = 0; r < ranked.size(); ++r) {
            const RankedBuild& build = ranked[r];
            MachineCell cell;
            for (const std::size_t side : group.sides[build.side])
                cell.folders.push_back(loaded.sides[side].set.folder.string());
            cell.sweeps = own.sides[build.side].report.sweeps;
            // The ranking is ordered, so the position in it, counted from one, is the rank.
            cell.rank = r + 1;
            cell.derivation = build.derivation;
            cell.derivation_ci = build.derivation_ci;
            cell.trustworthy = build.trustworthy;
            cell.ratio_to_cheapest = build.ratio_to_cheapest;
            cell.ratio_to_cheapest_ci = build.ratio_to_cheapest_ci;
            cell.ratio_no_interval = build.ratio_no_interval;
            cell.judged = build.judged;
            cell.tied_with_above = build.tied_with_above;
            cell.clock_hz = build.clock_hz;
            // 66000 cycles at 3.3 GHz give 20 microseconds. Both ends of the interval are divided
            // by the same clock, so it reflects the spread of the derivation and not that of the
            // clock.
            if (build.derivation && build.clock_hz && *build.clock_hz > 0) {
                cell.seconds_per_derivation = *build.derivation / *build.clock_hz;
                if (build.derivation_ci)
                    cell.seconds_per_derivation_ci =
                        Interval{build.derivation_ci->low / *build.clock_hz,
                                 build.derivation_ci->high / *build.clock_hz};
            }
            table.builds[group.rows[build.side]].cells[m] = std::move(cell);
        }
    }
    // Has to wait until all cells are filled, since group.rows refers to rows by their position
    // before sorting. Builds that compare equal keep that order.
    std::stable_sort(table.builds.begin(), table.builds.end(), before);
    result.context.through_reference = through_reference;
    std::vector<std::string> names;
    for (const Machine& machine : table.machines) names.push_back(machine.name);
    std::vector<std::filesystem::path> files;
    for (const LoadedSide& side : loaded.sides) files.push_back(side.set.folder);
    // Inserted at the front, so that the reader learns why the report is a table before any
    // machine's own findings.
    result.context.findings.insert(
        result.context.findings.begin(),
        Finding{FindingKind::machines, false,
                loaded.sides.size() == 2
                    ? "the two sides ran on different machines (" + list_of(names) +
                          "): a table across machines instead of B against A; nothing is "
                          "compared across machines"
                    : "the sides ran on " + std::to_string(names.size()) + " machines (" +
                          list_of(names) +
                          "): a table across machines, each build ranked within its machine; "
                          "nothing is compared across machines",
                files});
    result.machines = std::move(table);
    return result;
}

}  // namespace

ReportResult build_report(const LoadedSides& loaded, std::optional<Unit> unit) {
    return build_report(loaded, ReportRequest{unit, false, {}, std::nullopt, {}});
}

ReportResult build_report(const LoadedSides& loaded, const ReportRequest& request) {
    // Comes first because everything below assumes sides of one machine. The reports
    // machine_report() asks for come back through here with one machine's sides each.
    if (const auto groups = group_by_machine(loaded))
        return machine_report(loaded, *groups, request);
    if (!request.machine_names.empty())
        throw UsageError(
            "--machine-names names the machines of a table across machines; these "
            "sides ran on one machine");
    const std::optional<Unit> unit = request.unit;
    // One side is ranked alone only inside a table across machines.
    const bool ranked = loaded.sides.size() > 2 || (request.rank && !loaded.sides.empty());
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
                                             sides[i].set->sweeps, sides[i].review)) {
            // With two sides, every finding is kept as it comes, even if a message repeats.
            if (sides.size() == 2)
                context.findings.push_back(std::move(finding));
            else
                add_once(context.findings, std::move(finding));
        }
    // Fixes the unit for all sides at once; the summaries, clocks and ranking below depend on it.
    context.unit = choose_unit(unit, context, sides, folders);
    // One side without a reference turns this off for all, so that sides are never set against
    // each other on different footings.
    context.through_reference =
        context.unit == Unit::core_cycles && every_side_has_reference(sides);
    // Each entry points into loaded.sides, so the caller has to keep the loaded sides alive as
    // long as the result. The core-cycle data stays empty until the end of the function.
    for (std::size_t i = 0; i < sides.size(); ++i)
        result.sides.push_back({&loaded.sides[i], folders[i],
                                summarise_in_unit(sides[i], context.unit, context.sides[i],
                                                  context.through_reference, request.fit_counts),
                                std::nullopt});
    // Raw pairs are judged on the counter's cycles as loaded: a ratio of two runs microseconds
    // apart does not depend on the unit, and the model ratios build on A's estimates in the unit.
    if (ranked) {
        // Reports and clocks are gathered in side order, to match the sides and folders passed
        // along with them.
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
        // Only two sides that were not asked to be ranked get here; a single side outside a table
        // across machines gets neither a ranking nor a comparison.
        result.comparison =
            compare_sides(sides[0], sides[1], loaded.runner, context.through_reference,
                          result.sides[0].report, result.sides[1].report, context.findings);
    }
    // Moved out last, because ranking and comparing still take the reviewed sides, which would
    // otherwise have lost their core-cycle data.
    for (std::size_t i = 0; i < sides.size(); ++i) result.sides[i].core = std::move(sides[i].core);
    return result;
}

}  // namespace kexbench::report
