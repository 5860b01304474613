// Chooses readable axis ticks (steps of 1, 2 or 5 times a power of ten) and their labels.
// Offers nice_ticks() and tick_label().
#pragma once

#include <string>
#include <vector>

namespace kexbench::report {

struct AxisTicks {
    double low = 0;   // first tick, at or below the data
    double high = 0;  // last tick, at or above the data
    double step = 0;
    std::vector<double> values;  // low, low + step, ..., high
};

// About `intervals` steps covering [data_low, data_high]; the step is at least `min_step`
// (1 for party counts). An empty range is widened so that there is always a scale.
AxisTicks nice_ticks(double data_low, double data_high, int intervals, double min_step = 0);

// Short labels with k/M/G suffixes: "0", "500k", "2.5M".
std::string tick_label(double value);

}  // namespace kexbench::report
