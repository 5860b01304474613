// A sweep's runs in core cycles through the reference exchange read right after each: the run's
// ticks over the reference's, times the reference's cost at the sweep's quietest. Offers
// ReferenceLevel, reference_level(), references_near_level() and runs_at_reference_level().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/log_interval.hpp"
#include "formats/readings_rules.hpp"

namespace kexbench::report {

// A count's level is the 10th percentile of its references in core cycles; the sweep's is the
// median of its counts' levels. Clock readings slowed for a few counts, or a few per cent of
// fast references anywhere, then cannot move it: see docs/studies/reference-level.md.
inline constexpr double kCountLevelPercent = formats::kReferenceLevelPercent;

// A count whose level stands further than this from the sweep's had its clock readings or its
// references disturbed (docs/studies/reference-level.md: how far counts' levels stand).
inline constexpr double kStrayCountLevel = 0.05;

struct CountLevel {
    unsigned parties = 0;
    double level = 0;  // core cycles
};

// One count's references in core cycles.
struct CountReferences {
    unsigned parties = 0;
    std::span<const double> cycles;
};

struct ReferenceLevel {
    double level = 0;  // core cycles of one reference exchange
    // How far the level could stray from one sweep to the next: the standard error of the
    // median of the counts' levels, from their median absolute deviation, never below what the
    // counts' own percentiles resolve; undefined (0, no interval) with fewer than three counts.
    double log_standard_error = 0;
    std::optional<Interval> ci;
    std::vector<CountLevel> counts;  // ascending party count
    // The counts further than kStrayCountLevel from the level, ascending.
    std::vector<CountLevel> stray;
};

// The level over every count's references; nothing without any.
std::optional<ReferenceLevel> reference_level(std::span<const CountReferences> counts);

// A level that only a handful of references came near may itself be slowed: the sweep never saw
// a quiet core for long (docs/studies/core-clock.md).
inline constexpr double kNearLevelExcess = 0.01;
inline constexpr std::size_t kMinReferencesNearLevel = 10;

// How many reference readings lie below `level` x (1 + kNearLevelExcess).
std::size_t references_near_level(std::span<const CountReferences> counts, double level);

// Per run: core_cycles x level / reference_cycles, rounded; the clock cancels, so this is the
// run's ticks over its reference's ticks, times the level. Both spans are of one count's runs.
std::vector<std::uint64_t> runs_at_reference_level(std::span<const std::uint64_t> core_cycles,
                                                   std::span<const double> reference_cycles,
                                                   double level);

}  // namespace kexbench::report
