// 95 % t intervals in log space for figures whose noise is multiplicative: the geometric mean of
// replicates, and the ratio of two groups' geometric means (Welch). Offers Interval,
// RatioEstimate, geometric_mean_interval(), ratio_interval(), widened(), widened_in_log() and
// floored_in_log().
#pragma once

#include <optional>
#include <span>

namespace kexbench::report {

struct Interval {
    double low = 0;
    double high = 0;
    bool contains(double value) const { return low <= value && value <= high; }
};

// A ratio interval wider than a factor 10^4 either side of its centre (a few noisy counts, a
// coefficient near 0) tells nothing that its bounds could say: it is shown as unbounded.
inline constexpr double kUnboundedRatioSpan = 1e8;  // high / low
inline bool unbounded_ratio(const Interval& ratio) {
    return !(ratio.low > 0) || !(ratio.high / ratio.low <= kUnboundedRatioSpan);
}

struct RatioEstimate {
    double ratio = 1;            // a geometric mean, or a ratio of two
    std::optional<Interval> ci;  // undefined without replicates to measure the spread
    double log_standard_error = 0;
    double degrees_of_freedom = 0;
};

// Geometric mean of positive `values` and its t interval (n - 1 degrees of freedom).
RatioEstimate geometric_mean_interval(std::span<const double> values);

// geomean(b) / geomean(a) with Welch's interval on the logs (Welch-Satterthwaite degrees of
// freedom); no interval unless both groups have two or more values.
RatioEstimate ratio_interval(std::span<const double> a, std::span<const double> b);

// The same estimate with its standard error (and so its interval) multiplied by `factor`.
RatioEstimate widened(const RatioEstimate& estimate, double factor);

// An interval around `centre` with each side's log half-width h made sqrt(h^2 + extra^2): an
// independent error of log half-width `extra` added. Unchanged unless extra, centre and bounds
// are > 0.
Interval widened_in_log(const Interval& interval, double centre, double extra);

// An interval around `centre` at least `floor` wide either side in log terms. Unchanged unless
// floor, centre and bounds are > 0.
Interval floored_in_log(const Interval& interval, double centre, double floor);

}  // namespace kexbench::report
