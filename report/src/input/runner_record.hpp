// Reads the record scripts/compare.sh leaves beside the sides it ran: OUT/runner.txt, whose
// `schedule:` line says how OUT/a and OUT/b (or a ring's sides, named by `sides:`) were run and,
// for lockstep, whose `first:` line says which side took the first turn of a round
// (formats/runner_format.hpp defines the file).
// Offers RunnerRecord and read_runner_record().
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "formats/runner_format.hpp"

namespace kexbench::report {

using formats::kRunnerFileName;

struct RunnerRecord {
    // "lockstep", "duet", "alternating", "single", or whatever a later runner writes; nothing
    // without a schedule line. The first of several schedule lines.
    std::optional<std::string> schedule;
    // `first: A in odd rounds, B in even rounds`: A's run came first in each pair of rounds
    // 1, 3, 5, ... and B's in rounds 2, 4, ...; for a ring, the same of any two of its sides, A
    // being the one listed earlier.
    bool a_first_in_odd_rounds = false;
    // A ring's side labels in order; a and b for a runner without a `sides:` line.
    std::vector<std::string> sides;
    // What is wrong with the file, each naming it, its line and the value.
    std::vector<std::string> problems;
};

// The record in `folder`/runner.txt, or nothing when the folder has none. InputError when the
// file exists but cannot be read.
std::optional<RunnerRecord> read_runner_record(const std::filesystem::path& folder);

}  // namespace kexbench::report
