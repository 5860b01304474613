#include "output/axis_ticks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace kexbench::report {
namespace {

// Far more than any axis needs; only a bound against degenerate input.
constexpr std::size_t kMaxTicks = 1000;

}  // namespace

AxisTicks nice_ticks(double data_low, double data_high, int intervals, double min_step) {
    if (!std::isfinite(data_low) || !std::isfinite(data_high)) data_low = 0, data_high = 1;
    if (data_high < data_low) std::swap(data_low, data_high);
    if (data_high == data_low) {
        const double widen = data_low == 0 ? 1 : std::fabs(data_low) * 0.1;
        data_low -= widen;
        data_high += widen;
    }
    const double raw_step = (data_high - data_low) / std::max(1, intervals);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw_step)));
    const double normalised = raw_step / magnitude;
    // Round to the nearest nice step, so that the tick count stays close to the one asked for.
    const double nice = normalised < 1.5 ? 1 : normalised < 3 ? 2 : normalised < 7 ? 5 : 10;
    double step = nice * magnitude;
    step = std::max(step, min_step);
    if (!std::isfinite(step) || step <= 0) step = 1;

    AxisTicks ticks;
    ticks.step = step;
    const double first = std::floor(data_low / step);
    const double last = std::ceil(data_high / step);
    ticks.low = first * step;
    ticks.high = last * step;
    // Multiples of the step computed one by one, so that no rounding drift builds up.
    for (double i = first; i <= last && ticks.values.size() < kMaxTicks; ++i)
        ticks.values.push_back(i * step);
    return ticks;
}

std::string tick_label(double value) {
    constexpr std::array<const char*, 4> suffixes{"", "k", "M", "G"};
    std::size_t group = 0;
    double scaled = value;
    while (std::fabs(scaled) >= 1000 && group + 1 < suffixes.size()) {
        scaled /= 1000;
        ++group;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6g%s", scaled == 0 ? 0.0 : scaled, suffixes[group]);
    return buffer;
}

}  // namespace kexbench::report
