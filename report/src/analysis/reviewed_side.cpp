/*
 * Builds the record of one side that the later analysis works from, then extracts from it what
 * headers and JSON show. The folder review comes first, because the step to core cycles needs its
 * contexts, and the readings review second, because it decides whether that step is taken.
 */
#include "analysis/reviewed_side.hpp"

#include <span>

namespace kexbench::report {

ReviewedSide review(const LoadedSide& loaded) {
    // The set is kept by pointer, so the loaded side must outlive the result.
    ReviewedSide side{&loaded.set, review_side(loaded), {}, std::nullopt};
    side.readings = review_readings(loaded);
    if (!side.readings.unavailable)
        side.core = core_cycle_side(loaded.set, side.readings.sweeps, side.review.contexts);
    // The core side's findings join the readings' only when it has figures through the reference.
    if (side.core && side.core->by_reference)
        side.readings.findings.insert(side.readings.findings.end(), side.core->findings.begin(),
                                      side.core->findings.end());
    return side;
}

SideContext side_context(const ReviewedSide& side) {
    const std::span<const Sweep> sweeps(side.set->sweeps);
    SideContext context{{}, side.review.counter_hz, side.readings.complete, {}, false, {}, {}, {}};
    // Relies on review_side() having stored one context per sweep in the same order.
    for (std::size_t i = 0; i < sweeps.size(); ++i)
        context.sweeps.push_back({sweeps[i].folder.string(), side.review.contexts[i]});
    return context;
}

}  // namespace kexbench::report
