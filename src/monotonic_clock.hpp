// Seconds on CLOCK_MONOTONIC, for wall-clock intervals outside the measured windows
// (progress display, counter-frequency estimate).
#pragma once

#include <ctime>

namespace kexbench::bench {

inline double monotonic_seconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace kexbench::bench
