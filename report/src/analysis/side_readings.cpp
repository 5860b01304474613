/*
 * Checks each sweep's readings files and settles whether the side can be given in core cycles. One
 * pass over the sweeps copies the readings, notes which are complete and collects warnings about
 * implausible, unmatched and missing files. After it a single reason against core cycles is
 * chosen, in a fixed order of precedence. The sweeps, readings and contexts of the loaded side are
 * parallel lists, matched by index.
 */
#include "analysis/side_readings.hpp"

#include "analysis/core_cycle_side.hpp"
#include "analysis/readings_checks.hpp"

namespace kexbench::report {

SideReadings review_readings(const LoadedSide& side) {
    const SweepSet& set = side.set;
    const std::span<const std::optional<RunContext>> contexts(side.contexts);
    SideReadings review;
    std::optional<CoreCyclesUnavailable> implausible;
    for (std::size_t i = 0; i < set.sweeps.size(); ++i) {
        // The reference points into the growing vector and holds only until the next sweep is
        // added, so it must not be kept beyond this pass.
        RecordedSweep& readings = review.sweeps.emplace_back(side.readings[i]);
        review.complete.push_back(readings.complete());
        if (contexts[i]) {
            // Without a context there is nothing to check the readings against, so such a sweep
            // skips this step but not the ones below.
            ReadingsCheck check = check_readings(*contexts[i], readings);
            for (Finding& finding : check.findings) review.findings.push_back(std::move(finding));
            // Only the first implausible sweep is remembered, and it is held back until the other
            // reasons have had their turn.
            if (check.no_core_cycles && !implausible)
                implausible = CoreCyclesUnavailable{check.at_fault.string(), *check.no_core_cycles};
        }
        for (const RecordedSweep::Unmatched& file : readings.unmatched)
            review.findings.push_back(
                {FindingKind::missing_readings,
                 true,
                 file.message + ": these readings are left out, and core cycles are not "
                                "available; copy the sweep's folder whole, or run the sweep again",
                 {file.readings, file.result}});
        if (readings.missing.empty()) continue;
        std::string names;
        // Joins the bare file names with commas; the folder is already named at the start of the
        // message.
        for (const auto& file : readings.missing)
            names += (names.empty() ? "" : ", ") + file.filename().string();
        review.findings.push_back(
            {FindingKind::missing_readings, true,
             (set.sweeps[i].folder / kContextFileName).string() +
                 " says the core clock was read before every run (clock_chain_adds), but " + names +
                 (readings.missing.size() == 1 ? " is" : " are") +
                 " missing: core cycles are not available; copy the sweep's folder whole, or "
                 "run the sweep again",
             readings.missing});
    }
    // The general check goes first, and its reason wins over the two below.
    review.unavailable = core_cycles_unavailable(set, review.sweeps, contexts);
    // Stops at the first sweep with an unmatched file, or does not start if a reason is already
    // known. One such file rules out core cycles for the whole side.
    for (std::size_t i = 0; i < review.sweeps.size() && !review.unavailable; ++i)
        if (!review.sweeps[i].unmatched.empty())
            review.unavailable =
                CoreCyclesUnavailable{review.sweeps[i].unmatched.front().readings.string(),
                                      "does not match its result file line for line"};
    // May still be empty, and then the side can be given in core cycles.
    if (!review.unavailable) review.unavailable = implausible;
    return review;
}

}  // namespace kexbench::report
