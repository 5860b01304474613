// The readings file <N>.readings.txt: per run, in run order, the ticks of the core-clock chain and
// of the contention canary read before it, of a reference key exchange read after it, and the
// process CPU time of the run and of the reference. Offers RunReading, readings_file_name(),
// format_readings_line(), ReadingsParseError, parse_readings(), run_preempted() and
// cpu_time_impossible().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/line_error.hpp"

namespace kexbench::formats {

struct RunReading {
    std::uint64_t chain_ticks = 0;   // counter ticks of clock_chain_adds dependent adds; never 0
    std::uint64_t canary_ticks = 0;  // counter ticks of one canary reading; 0: no canary
    // Counter ticks of reference_exchanges key exchanges on fixed inputs; 0 only in a file of the
    // older two-column form, written before the reference was read.
    std::uint64_t reference_ticks = 0;
    // The run's process CPU time in microseconds, as the sweep reads it around each run; absent
    // in files of the older forms, written before it was kept.
    std::optional<std::uint64_t> cpu_microseconds = std::nullopt;
    // The reference's process CPU time in microseconds, read from the run's end to the
    // reference's; absent in files of the older forms, written before it was kept.
    std::optional<std::uint64_t> reference_cpu_microseconds = std::nullopt;
    bool operator==(const RunReading&) const = default;
};

std::string readings_file_name(unsigned parties);  // "7.readings.txt" beside "7.txt"

// "51234 9470 12830 5120 31\n": decimal integers without sign or leading zeros, one space
// apart; the fourth, the run's CPU time, and the fifth, the reference's, only when the reading
// has them (the fifth only beside the fourth).
std::string format_readings_line(const RunReading& reading);

// A fault on a line (counted from 1); line 0 for a fault of the whole file.
class ReadingsParseError : public LineError {
  public:
    using LineError::LineError;
};

// Accepts exactly lines as format_readings_line() writes them, the last one ended too, at least
// one; chain and reference ticks above 0. Every line has the same number of columns: 5, or one
// of the older forms, 4 (no reference CPU time), 3 (no CPU time) and "CHAIN_TICKS CANARY_TICKS\n"
// (reference ticks read as 0); a file mixing the forms is refused.
std::vector<RunReading> parse_readings(std::string_view text);

// A run shared its CPU (another process ran, or the host took the virtual CPU away) when its
// time by the counter exceeds its process CPU time by more than kPreemptedExcess of it, plus
// kPreemptedSlackMicroseconds for the CPU clock's whole microseconds. Measured on sweeps of a
// loaded host (docs/studies/reference-level.md): unshared runs read within -4 % .. +3 % (the CPU
// clock's own granularity), while a busy process on the same CPU made runs 30 % to 200 % longer.
inline constexpr double kPreemptedExcess = 0.05;
inline constexpr double kPreemptedSlackMicroseconds = 20;
// Also the test of a reference against its own CPU time.
bool run_preempted(std::uint64_t run_ticks, std::uint64_t cpu_microseconds, double tsc_hz);

// A CPU time that one thread cannot have read over its ticks: above their time by more than
// kPreemptedExcess of it plus kImpossibleSlackMicroseconds, or 0 for ticks longer than
// kPreemptedSlackMicroseconds. The CPU-time window is a little wider than the ticks', and an
// interrupt handled in the gap adds its time once: on 6 sweeps (108,000 runs, 36,000
// references) runs read up to 115 us above their ticks and references 46 us.
inline constexpr double kImpossibleSlackMicroseconds = 200;
bool cpu_time_impossible(std::uint64_t ticks, std::uint64_t cpu_microseconds, double tsc_hz);

}  // namespace kexbench::formats
