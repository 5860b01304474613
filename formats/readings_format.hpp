// The readings file <N>.readings.txt: per run, in run order, the ticks of the core-clock chain, of
// the contention canary and of a reference key exchange read before it. Offers RunReading,
// readings_file_name(), format_readings_line(), ReadingsParseError and parse_readings().
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kexbench::formats {

struct RunReading {
    std::uint64_t chain_ticks = 0;   // counter ticks of clock_chain_adds dependent adds; never 0
    std::uint64_t canary_ticks = 0;  // counter ticks of one canary reading; 0: no canary
    // Counter ticks of reference_exchanges key exchanges on fixed inputs; 0 only in a file of the
    // older two-column form, written before the reference was read.
    std::uint64_t reference_ticks = 0;
    bool operator==(const RunReading&) const = default;
};

std::string readings_file_name(unsigned parties);  // "7.readings.txt" beside "7.txt"

// "51234 9470 12830\n": three decimal integers without sign or leading zeros, one space apart.
std::string format_readings_line(const RunReading& reading);

// A fault on a line (counted from 1); line 0 for a fault of the whole file.
class ReadingsParseError : public std::runtime_error {
  public:
    ReadingsParseError(std::size_t line, const std::string& problem);
    std::size_t line() const noexcept { return line_; }

  private:
    std::size_t line_;
};

// Accepts exactly lines as format_readings_line() writes them, the last one ended too, at least
// one; chain and reference ticks above 0. Also the older form "CHAIN_TICKS CANARY_TICKS\n"
// (reference ticks read as 0), when every line of the file has it: a file mixing the forms is
// refused.
std::vector<RunReading> parse_readings(std::string_view text);

}  // namespace kexbench::formats
