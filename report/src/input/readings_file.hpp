// Reads a count's <N>.readings.txt (its grammar in the formats library): per run, the ticks of
// the core-clock chain and of the contention canary taken just before it. Offers RunReading,
// readings_file_name(), parse_readings() and read_readings_file().
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/readings_format.hpp"

namespace kexbench::report {

using formats::readings_file_name;
using formats::RunReading;

// The file's readings; anything but what kexbench writes is an InputError naming `source`, the
// line and what is wrong there.
std::vector<RunReading> parse_readings(std::string_view text, const std::string& source);

// The file's readings, or nothing when it does not exist; InputError when it cannot be read or
// is malformed.
std::optional<std::vector<RunReading>> read_readings_file(const std::filesystem::path& path);

}  // namespace kexbench::report
