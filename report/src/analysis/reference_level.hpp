// A sweep's runs in core cycles through the reference exchange read right after each: the run's
// ticks over the reference's, times the reference's cost at the sweep's quietest. Offers
// kReferenceLevelPercent, ReferenceLevel, reference_level(), references_near_level() and
// runs_at_reference_level().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/log_interval.hpp"

namespace kexbench::report {

// The sweep's reference level is the 1st percentile of its reference readings in core cycles.
// The references' low tail holds readings whose clock was understated: a chain slowed by the
// host (a busy sibling thread slows the dependent adds more than the exchange) for a whole
// second, so that even the fastest chain near a reference reads the clock low. The minimum picks
// exactly such a reading: on 12 sweeps of one build it set 2 levels 12 % low. The 1st percentile
// stayed within 0.3 % of the sweeps' median level on 9 sweeps of a loaded host, and one reading
// replaced by any value moves it by one rank (docs/studies/reference-level.md).
inline constexpr unsigned kReferenceLevelPercent = 1;

struct ReferenceLevel {
    double level = 0;  // core cycles of one reference exchange
    // How far the level could stray from one sweep to the next: the level of each party count's
    // references (the sweep's stretches, minutes apart) scatters around the sweep's; the
    // standard error from their median absolute deviation, which a count or two on a busier
    // host do not set, with a t interval over the counts. Undefined with fewer than three counts.
    double log_standard_error = 0;
    std::optional<Interval> ci;
    std::size_t counts = 0;  // how many counts' references gave the level
};

// The level over every reference reading of a sweep, one span per party count; nothing without
// any.
std::optional<ReferenceLevel> reference_level(std::span<const std::span<const double>> counts);

// A level that only a handful of references came near may itself be slowed: the sweep never saw
// a quiet core for long. On 24 sweeps (docs/studies/core-clock.md) two had 3 and 4 references
// within 1 % of their level, which stood 0.3 % to 0.9 % above the others', while a 14-job build
// shared their CPUs; every other sweep had 20 or more.
inline constexpr double kNearLevelExcess = 0.01;
inline constexpr std::size_t kMinReferencesNearLevel = 10;

// How many reference readings lie within kNearLevelExcess above `level`.
std::size_t references_near_level(std::span<const std::span<const double>> counts, double level);

// Per run: core_cycles x level / reference_cycles, rounded; the clock cancels, so this is the
// run's ticks over its reference's ticks, times the level. Both spans are of one count's runs.
std::vector<std::uint64_t> runs_at_reference_level(std::span<const std::uint64_t> core_cycles,
                                                   std::span<const double> reference_cycles,
                                                   double level);

}  // namespace kexbench::report
