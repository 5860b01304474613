/*
 * Builds the full plan, party counts 3 to 20, and turns a plan's counts into the text recorded for
 * it; the static_assert stops the build when these constants and those of the context format drift
 * apart.
 */
#include "sweep_plan.hpp"

#include "formats/context_format.hpp"

namespace kexbench::bench {

// A context.txt without the plan's keys stands for this sweep.
static_assert(kFirstPartyCount == kexbench::formats::kFullSweepFirstCount &&
              kLastPartyCount == kexbench::formats::kFullSweepLastCount &&
              RUNS == kexbench::formats::kFullSweepRuns);

SweepPlan full_sweep() {
    SweepPlan plan;
    for (int parties = kFirstPartyCount; parties <= kLastPartyCount; ++parties)
        plan.party_counts.push_back(parties);
    return plan;
}

std::string party_counts_text(const SweepPlan& plan) {
    const std::vector<unsigned> counts(plan.party_counts.begin(), plan.party_counts.end());
    return kexbench::formats::format_party_counts(counts);
}

}  // namespace kexbench::bench
