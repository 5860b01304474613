// runner.txt: what scripts/compare.sh records beside the sides it ran. Its first line says the
// plan in words; then "key: value" lines: `schedule:`, for lockstep `first:`, and `started:`.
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

// The schedules compare.sh runs: two sides taking turns on one CPU, two sides at the same time
// on two CPUs, two sides one sweep after the other, and the sweeps of one executable.
inline constexpr std::array<std::string_view, 4> kRunnerSchedules{"lockstep", "duet", "alternating",
                                                                  "single"};
inline constexpr std::string_view kLockstepSchedule = "lockstep";
// The `first:` value of a lockstep runner: A's run came first in each pair of rounds 1, 3, ...
// and B's in rounds 2, 4, ...
inline constexpr std::string_view kFirstAInOddRounds = "A in odd rounds, B in even rounds";

struct RunnerFields {
    std::optional<std::string> schedule;  // the first `schedule:` line's value
    std::optional<std::string> first;     // the first `first:` line's value
    // Each a sentence fragment naming the line and the value: a second `schedule:` or `first:`
    // line (the first one counts), an unknown schedule, a lockstep runner without a `first:`
    // line or with a value other than kFirstAInOddRounds, a `first:` line without lockstep.
    std::vector<std::string> problems;
    // True when `first` is kFirstAInOddRounds.
    bool a_first_in_odd_rounds() const { return first && *first == kFirstAInOddRounds; }
};

// Lines end at '\n', a '\r' before it dropped (a file edited on Windows reads the same). Lines
// that are not "key: value" with one of the keys above are skipped: the plan line, later keys.
RunnerFields parse_runner_text(std::string_view text);

bool known_schedule(std::string_view schedule);

}  // namespace kexbench::formats
