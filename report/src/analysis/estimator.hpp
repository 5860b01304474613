// The headline statistic of one sweep's party count: a low percentile of its runs, which
// estimates the undisturbed cost (every run does the same work; the host only ever adds to it).
// Offers kEstimatorName and count_estimate().
#pragma once

#include <cstdint>
#include <span>

namespace kexbench::report {

// p1 was chosen on sweeps of one build run side by side on a busy host: its sweep-to-sweep
// spread is close to the minimum's and below p5's, and up to 1 % spuriously low runs barely move
// it, while a single one makes the minimum useless. The study under report/tools prints the
// figures.
inline constexpr unsigned kEstimatorPercent = 1;
inline constexpr const char* kEstimatorName = "p1";

// `runs` non-empty, in any order.
double count_estimate(std::span<const std::uint64_t> runs);

}  // namespace kexbench::report
