// What a sweep runs: which party counts, in ascending order, and how many runs of each. The
// default is the full sweep (3 to 20, 1000 runs); --counts and --runs choose fewer.
#pragma once

#include <string>
#include <vector>

#include "party.hpp"

namespace kexbench::bench {

constexpr int kFirstPartyCount = 3;
constexpr int kLastPartyCount = 20;

struct SweepPlan {
    std::vector<int> party_counts;  // ascending, each within kFirstPartyCount..kLastPartyCount
    int runs = RUNS;                // per count, 1 .. RUNS

    // Every run of the sweep, over all its counts.
    int total_runs() const { return static_cast<int>(party_counts.size()) * runs; }
    int last_count() const { return party_counts.back(); }
    bool operator==(const SweepPlan&) const = default;
};

// 3 to 20, RUNS runs each.
SweepPlan full_sweep();

// "3,10,20" as context.txt records the counts (formats/context_format.hpp).
std::string party_counts_text(const SweepPlan& plan);

}  // namespace kexbench::bench
