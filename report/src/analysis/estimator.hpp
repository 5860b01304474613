// The headline statistic of one sweep's party count, and which one a side uses: a low percentile
// of its runs, or the median of runs set against the reference exchange read before each.
// Offers HeadlineEstimator, kLowPercentile, kReferenceMedian, kEstimatorName and count_estimate().
#pragma once

#include <cstdint>
#include <span>

#include "formats/readings_rules.hpp"

namespace kexbench::report {

struct HeadlineEstimator {
    unsigned percent = 1;
    const char* name = "p1";  // in tables and as JSON's "statistic"
};

// In counter ticks and in core cycles without a reference: a low percentile estimates the
// undisturbed cost (every run does the same work; the host only ever adds to it). p1 was chosen
// on sweeps of one build run side by side on a busy host: its sweep-to-sweep spread is close to
// the minimum's and below p5's, and up to 1 % spuriously low runs barely move it, while a single
// one makes the minimum useless. studies/interval_study.cpp prints the figures.
inline constexpr HeadlineEstimator kLowPercentile{formats::kLowPercent, "p1"};
// Runs set against their reference (reference_level.hpp) are no longer slowed by the host's
// state, only scattered by the reference's own noise in both directions: their median, which
// a reading made slow or fast by an interruption does not move. Measured on 10 sweeps
// (docs/studies/core-clock.md): the 1st percentile of such runs followed the runs whose reference
// came out slow, and b came out 40 % to 60 % low.
inline constexpr HeadlineEstimator kReferenceMedian{50, "ref_median"};

inline constexpr unsigned kEstimatorPercent = kLowPercentile.percent;
inline constexpr const char* kEstimatorName = kLowPercentile.name;

// `runs` non-empty, in any order.
double count_estimate(std::span<const std::uint64_t> runs,
                      const HeadlineEstimator& statistic = kLowPercentile);

}  // namespace kexbench::report
