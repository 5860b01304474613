// A side of a report as its folders hold it, read once and whole: the result files, each sweep's
// context.txt, its readings and its result files' times, and the runner's record of a pair.
// Offers LoadedSide, LoadedSides, load_sides() and read_pair_runner().
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "input/file_times.hpp"
#include "input/recorded_sweep.hpp"
#include "input/run_context.hpp"
#include "input/runner_record.hpp"
#include "input/sweep_set.hpp"

namespace kexbench::report {

struct LoadedSide {
    SweepSet set;
    std::vector<std::optional<RunContext>> contexts;  // one per sweep, in the set's order
    std::vector<std::vector<FileTime>> result_times;  // per sweep, per result file, as listed
    std::vector<RecordedSweep> readings;              // per sweep, with the readings it promises
};

// The runner's record of two sides that are its folders a and b, or two sides of its ring.
struct PairRunner {
    std::filesystem::path folder;  // holding runner.txt and the sides
    RunnerRecord record;
};

struct LoadedSides {
    std::vector<LoadedSide> sides;     // one, or A then B
    std::optional<PairRunner> runner;  // two sides of one OUT/runner.txt (a and b, or a ring's)
};

// The record in OUT/runner.txt when `a` and `b` are OUT/a and OUT/b (either order), or two of the
// sides its `sides:` line names; nothing for other folders or without the file. InputError when
// the file cannot be read.
std::optional<PairRunner> read_pair_runner(const std::filesystem::path& a,
                                           const std::filesystem::path& b);

// Every file each folder's report reads, in that order: each side's results, then per sweep its
// context.txt and result file times, then its readings, then the runner's record. InputError,
// naming the file and the reason, when one cannot be read or is malformed.
LoadedSides load_sides(const std::vector<std::string>& folders);

}  // namespace kexbench::report
