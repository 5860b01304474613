// Recognises two sides that scripts/compare.sh ran in lockstep (run i of A next to run i of B on
// one CPU) from what their files record (as loaded), and lines their runs up pair by pair. Offers
// SidePairing and pair_sides(); nothing is ever paired by guessing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/loaded_side.hpp"
#include "input/run_context.hpp"
#include "input/sweep_set.hpp"

namespace kexbench::report {

// Run i of `a` ran next to run i of `b`.
struct PairedCount {
    unsigned parties = 0;
    std::span<const std::uint64_t> a;
    std::span<const std::uint64_t> b;
};

struct PairedRound {
    std::string name;                 // the round's sweep folder, as named in both sides
    std::vector<PairedCount> counts;  // ascending party count
    // Whether A's run of each pair came first, when the runner's record says (then run i of B
    // also ran next to run i + 1 of A, or to run i - 1 when B came first).
    std::optional<bool> a_first;
};

struct SidePairing {
    // The runner's schedule when the sides are OUT/a and OUT/b (or two sides of a ring) of one
    // OUT with a runner.txt.
    std::optional<std::string> schedule;
    // One per round, in the sides' order; empty when the sides are not a lockstep pair. The
    // spans point into the loaded sides.
    std::vector<PairedRound> rounds;
    // The runner says lockstep but a sweep does not record that it took turns: why the sides
    // are compared as unpaired sets, naming the file.
    std::optional<std::string> not_paired_reason;
    std::vector<std::filesystem::path> not_paired_files;
    // What is wrong with the runner's record, or where it contradicts the sweeps' contexts
    // (a schedule without turns over sweeps that took them), each naming the files and values.
    std::vector<std::string> runner_problems;
    std::vector<std::filesystem::path> runner_files;

    bool paired() const { return !rounds.empty(); }
};

// Paired when `runner` (read_pair_runner() of the sides' folders, as loaded: the sides are its
// folders a and b, or two of the sides its `sides:` line names) says `schedule: lockstep` and
// every sweep's context.txt says `take_turns: yes`; the contexts are one per sweep, in each side's
// order. InputError, naming the files, when such sides do not line up: other rounds, other party
// counts in a round, or other run counts in a count. The order within the pairs of a round comes
// from the runner's `first:` line, the sides' order and the round's number (its folder name).
// Both sets hold values of one unit (std::invalid_argument otherwise).
SidePairing pair_sides(const SweepSet& a, std::span<const std::optional<RunContext>> contexts_a,
                       const SweepSet& b, std::span<const std::optional<RunContext>> contexts_b,
                       const std::optional<PairRunner>& runner);

}  // namespace kexbench::report
