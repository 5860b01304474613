// A sweep's runs in core cycles through the reference exchange read just before each: the run's
// ticks over the reference's, times the reference's cost at the sweep's quietest. Offers
// kReferenceLevelPercent, reference_level(), references_near_level() and runs_at_reference_level().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kexbench::report {

// The sweep's reference level is the minimum of its reference readings in core cycles (0: the
// 0th percentile). A reference can be slowed (a sibling thread, contended vector units) but not
// sped up, and its clock, the fastest chain within a second, can only overstate its cycles.
// Measured on 10 sweeps (docs/core-clock.md): the minimum ranged over 1 %, while the 0.05th
// and 1st percentiles rose by up to 2 % and 10 % in sweeps where the reference ran 30 % slow
// most of the time.
inline constexpr unsigned kReferenceLevelPercent = 0;

// The level over every reference reading of a sweep (all its counts); nothing without any.
std::optional<double> reference_level(std::span<const std::span<const double>> counts);

// A level that only a handful of references came near may itself be slowed: the sweep never saw
// a quiet core for long. On 24 sweeps (docs/core-clock.md) two had 3 and 4 references within 1 %
// of their level, which stood 0.3 % to 0.9 % above the others', while a 14-job build shared their
// CPUs; every other sweep had 20 or more.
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
