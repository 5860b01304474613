// The wall-clock seconds a sweep records as its start and end (sweep_start_seconds,
// sweep_end_seconds), chosen so that they bracket the modification time of every file it writes.
#pragma once

#include <ctime>

namespace kexbench::bench {

// The kernel stamps a file with a time between its coarse clock (the one time() reads, up to a
// tick or more behind) and the precise clock: with fine-grained ("multigrain") file timestamps,
// often the precise one. So the start is read from the coarse clock, which is never later than a
// file written afterwards, and the end from the precise clock, which is never earlier than a file
// written before (docs/development.md has the measurement).
inline std::time_t sweep_start_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now.tv_sec;
}

inline std::time_t sweep_end_seconds() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

}  // namespace kexbench::bench
