/*
 * Works on natural logs and exponentiates only at the end, so a fresh interval reaches an equal
 * factor either side of its centre. Both estimators reduce their samples to log moments and share
 * one step that builds the interval, which widening an estimate reuses. The last two functions
 * adjust a finished interval instead, so they need its centre passed in.
 */
#include "analysis/log_interval.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/student_t.hpp"

namespace kexbench::report {
namespace {

struct LogMoments {
    double mean = 0;
    double variance = 0;  // sample (n - 1); 0 for a single value
    double count = 0;
};

// Values must be above 0 for their logs to be finite; an empty span makes the mean NaN (0 / 0).
LogMoments log_moments(std::span<const double> values) {
    LogMoments m;
    m.count = static_cast<double>(values.size());
    for (const double v : values) m.mean += std::log(v);
    m.mean /= m.count;
    if (values.size() >= 2) {
        for (const double v : values) m.variance += (std::log(v) - m.mean) * (std::log(v) - m.mean);
        m.variance /= m.count - 1;
    }
    return m;
}

RatioEstimate with_interval(double log_centre, double log_standard_error, double dof) {
    RatioEstimate estimate;
    estimate.ratio = std::exp(log_centre);
    estimate.log_standard_error = log_standard_error;
    estimate.degrees_of_freedom = dof;
    // A single value arrives with 0 degrees of freedom and so gets no interval.
    if (dof > 0) {
        const double half = two_sided_critical_value(dof) * log_standard_error;
        estimate.ci = Interval{std::exp(log_centre - half), std::exp(log_centre + half)};
    }
    return estimate;
}

}  // namespace

RatioEstimate geometric_mean_interval(std::span<const double> values) {
    const LogMoments m = log_moments(values);
    RatioEstimate estimate = with_interval(m.mean, std::sqrt(m.variance / m.count), m.count - 1);
    // exp(log(x)) can miss x by an ulp: a single value stands for itself.
    if (values.size() == 1) estimate.ratio = values.front();
    return estimate;
}

RatioEstimate ratio_interval(std::span<const double> a, std::span<const double> b) {
    const LogMoments ma = log_moments(a), mb = log_moments(b);
    const double centre = mb.mean - ma.mean;
    if (ma.count < 2 || mb.count < 2) return with_interval(centre, 0, 0);
    const double va = ma.variance / ma.count, vb = mb.variance / mb.count;
    const double variance = va + vb;
    // Equal va and vb from 3 values each give 4; with vb = 0 it drops to 2. Two groups without
    // spread would divide 0 by 0, hence the pooled count.
    const double dof =
        variance > 0 ? variance * variance / (va * va / (ma.count - 1) + vb * vb / (mb.count - 1))
                     : ma.count + mb.count - 2;
    return with_interval(centre, std::sqrt(variance), dof);
}

RatioEstimate widened(const RatioEstimate& estimate, double factor) {
    return with_interval(std::log(estimate.ratio), estimate.log_standard_error * factor,
                         estimate.degrees_of_freedom);
}

Interval widened_in_log(const Interval& interval, double centre, double extra) {
    // The negated tests also catch NaN.
    if (!(extra > 0) || !(centre > 0) || !(interval.low > 0) || !(interval.high > 0))
        return interval;
    const double low = std::log(centre) - std::log(interval.low);
    const double high = std::log(interval.high) - std::log(centre);
    // Each side keeps its own width: 0.03 with extra 0.04 becomes 0.05.
    return {centre * std::exp(-std::hypot(low, extra)), centre * std::exp(std::hypot(high, extra))};
}

Interval floored_in_log(const Interval& interval, double centre, double floor) {
    if (!(floor > 0) || !(centre > 0) || !(interval.low > 0) || !(interval.high > 0))
        return interval;
    // Bounds only move outwards: around 1 with floor 0.05, [0.97, 1.10] becomes about [0.951,
    // 1.10].
    return {std::min(interval.low, centre * std::exp(-floor)),
            std::max(interval.high, centre * std::exp(floor))};
}

}  // namespace kexbench::report
