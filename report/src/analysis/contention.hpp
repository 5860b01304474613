// Which runs of a sweep ran while the vector units were contended, from the canary read before
// each run in core cycles. Offers the rule's constants, quiet_canary_level() and contended_runs().
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "formats/readings_rules.hpp"

namespace kexbench::report {

// The sweep's quiet level is a low percentile of its canary readings (the canary can only be
// slowed); a run is contended when its canary took kContendedExcess longer than that.
using formats::kContendedExcess;
using formats::kQuietLevelPercent;
// A count's estimate is the 1st percentile of its quiet runs; below this many it is marked.
inline constexpr std::size_t kMinQuietRuns = 200;

// The quiet level over every canary reading of a sweep (all its counts); nothing without any.
std::optional<double> quiet_canary_level(std::span<const std::span<const double>> counts);

// Per run: its canary reading lies above the quiet level by more than `excess`.
std::vector<bool> contended_runs(std::span<const double> canary_cycles, double quiet_level,
                                 double excess = kContendedExcess);

}  // namespace kexbench::report
