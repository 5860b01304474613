// The rules kexbench-x25519-clock applies to its repetitions, the ones kexbench-report applies to a
// sweep's runs: clock_chain_ticks_near(), quiet_repetitions(), the percentile, level_of_calls().
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "formats/readings_rules.hpp"

// kexbench-report's rules, from the one place both programs take them: the tool's figures are
// comparable with the report's core cycles only under the same rules.
using kexbench::formats::kClockWindowSeconds;
using kexbench::formats::kContendedExcess;
using kexbench::formats::kQuietLevelPercent;
using kexbench::formats::kReferenceLevelPercent;
inline constexpr unsigned kLowPercentile = kexbench::formats::kLowPercent;

struct chain_reading {
    std::uint64_t at;     // the counter when the chain started
    std::uint64_t ticks;  // the chain's ticks
};

// Per instant in `at`: the lowest chain ticks among the readings that started within
// `window_ticks` of it (both ends included). A chain can be slowed but never sped up, while the
// clock drifts over seconds. `chains` is in the order taken (`at` never decreasing), not empty.
std::vector<std::uint64_t> clock_chain_ticks_near(std::span<const chain_reading> chains,
                                                  std::span<const std::uint64_t> at,
                                                  double window_ticks);

// Per repetition: its canary, in core cycles (canary ticks / clock chain ticks, so that a clock
// change does not pass for contention), lies within kContendedExcess of the kQuietLevelPercent
// percentile of all of them. Without a canary (every canary reading 0) every repetition is quiet.
std::vector<bool> quiet_repetitions(std::span<const std::uint64_t> canary_ticks,
                                    std::span<const std::uint64_t> clock_chain_ticks);

// The percentile, linear between closest ranks (as every percentile of kexbench-report), of the
// values whose `keep` is true; 0 when none is kept.
double percentile_of_kept(std::span<const double> values, const std::vector<bool>& keep,
                          unsigned percent);

struct call_level {
    double core_cycles;  // one call's cost in core cycles
    double ticks;        // the same repetition's counter ticks per call
};

// One call's level over the repetitions: the repetition at the `percent` percentile of
// ticks_per_call x chain_adds / clock_chain_ticks (closest rank below; 0: the cheapest). Give it
// the clocks of clock_chain_ticks_near(), never each repetition's own chain: an interrupted chain
// would make its repetition look cheap. The spans have one entry per repetition, not none.
call_level level_of_calls(std::span<const double> ticks_per_call,
                          std::span<const std::uint64_t> clock_chain_ticks,
                          std::uint64_t chain_adds, unsigned percent);
