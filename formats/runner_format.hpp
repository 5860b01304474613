// runner.txt: what scripts/compare.sh records beside the sides it ran. Its first line says the
// plan in words; then "key: value" lines: `schedule:`, for lockstep `first:`, for a ring of more
// than two sides `sides:`, and `started:`.
// Offers the keys and values, parse_runner_text() with what is wrong with a text, and the file
// name.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kexbench::formats {

inline constexpr const char* kRunnerFileName = "runner.txt";

inline constexpr std::string_view kRunnerScheduleKey = "schedule";
inline constexpr std::string_view kRunnerFirstKey = "first";
inline constexpr std::string_view kRunnerStartedKey = "started";
// The labels of a ring's sides (their folders in OUT), ", " between them, in the order of its
// odd rounds; a runner without it ran the two sides a and b.
inline constexpr std::string_view kRunnerSidesKey = "sides";

// The schedules compare.sh runs: two sides taking turns on one CPU, two sides at the same time
// on two CPUs, two sides one sweep after the other, and the sweeps of one executable.
inline constexpr std::array<std::string_view, 4> kRunnerSchedules{"lockstep", "duet", "alternating",
                                                                  "single"};
inline constexpr std::string_view kLockstepSchedule = "lockstep";
// The `first:` value of a lockstep runner: A's run came first in each pair of rounds 1, 3, ...
// and B's in rounds 2, 4, ...
inline constexpr std::string_view kFirstAInOddRounds = "A in odd rounds, B in even rounds";
// The `first:` value of a ring (a runner with `sides:`): the runs of a round went round the
// sides in their order in rounds 1, 3, ... and in reverse order in rounds 2, 4, ..., so of any
// two sides the one listed earlier ran first in odd rounds and the later one in even rounds.
inline constexpr std::string_view kFirstInRingOrder =
    "the sides in order in odd rounds, in reverse order in even rounds";
// Folder names that cannot be a side's label: compare.sh moves incomplete rounds there.
inline constexpr std::string_view kIncompleteFolder = "incomplete";

struct RunnerFields {
    std::optional<std::string> schedule;  // the first `schedule:` line's value
    std::optional<std::string> first;     // the first `first:` line's value
    std::vector<std::string> sides;       // the first `sides:` line's labels; empty without one
    // Each a sentence fragment naming the line and the value: a second `schedule:`, `first:` or
    // `sides:` line (the first one counts), an unknown schedule, a lockstep runner without a
    // `first:` line or with a value other than kFirstAInOddRounds (kFirstInRingOrder with
    // `sides:`), a `first:` or `sides:` line without lockstep, `sides:` naming fewer than two
    // labels, a label twice, or one that cannot be a folder of OUT.
    std::vector<std::string> problems;
    // The first `first:` value that fits the runner: kFirstInRingOrder with `sides:`,
    // kFirstAInOddRounds without.
    std::string_view due_first() const {
        return sides.empty() ? kFirstAInOddRounds : kFirstInRingOrder;
    }
    // True when `first` is the value due: of two sides, the earlier one (A, or the one listed
    // first in `sides:`) ran first in odd rounds and the later one in even rounds.
    bool a_first_in_odd_rounds() const { return first && *first == due_first(); }
};

// Lines end at '\n', a '\r' before it dropped (a file edited on Windows reads the same). Lines
// that are not "key: value" with one of the keys above are skipped: the plan line, later keys.
RunnerFields parse_runner_text(std::string_view text);

bool known_schedule(std::string_view schedule);

}  // namespace kexbench::formats
