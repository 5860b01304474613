// Detects level shifts inside one party count's run series: the medians of consecutive blocks
// of runs must agree within their own sampling noise. Offers Steadiness and assess_steadiness().
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kexbench::report {

inline constexpr std::size_t kSteadinessBlocks = 10;
inline constexpr std::size_t kMinRunsPerSteadinessBlock = 20;
// The highest and the lowest block median must lie this many standard errors of a block median
// apart, and this far apart relative to the median of block medians, before the series counts
// as shifted: the first keeps a clean heavy-tailed series steady, the second ignores shifts too
// small to matter for a low-percentile estimate.
inline constexpr double kSteadinessThresholdZ = 5.0;
inline constexpr double kSteadinessThresholdPercent = 5.0;

struct Steadiness {
    bool steady = true;
    // Highest minus lowest block median, relative to the median of block medians (in %) and in
    // standard errors of a block median; 0 when the series is too short to split into blocks.
    double largest_shift_percent = 0;
    double largest_shift_z = 0;
};

// `runs` in the order they ran. Series shorter than four blocks of
// kMinRunsPerSteadinessBlock runs are reported steady: they are too short to tell.
Steadiness assess_steadiness(std::span<const std::uint64_t> runs);

}  // namespace kexbench::report
