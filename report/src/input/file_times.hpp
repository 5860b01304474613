// When a result file was last written, to tell one sweep's files from another's.
// Offers FileTime and modification_time().
#pragma once

#include <chrono>
#include <filesystem>

namespace kexbench::report {

using FileTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

// To the nanosecond; an InputError names a file that cannot be examined, with the OS reason.
FileTime modification_time(const std::filesystem::path& file);

}  // namespace kexbench::report
