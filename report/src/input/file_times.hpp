// When each result file of a sweep folder was last written, to tell one sweep's files from
// another's. Offers ResultFileTime and result_file_times().
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

namespace kexbench::report {

using FileTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

struct ResultFileTime {
    unsigned parties = 0;
    std::filesystem::path file;
    FileTime modified;
};

// Every "<N>.txt" of the folder, ascending party count. An InputError names a file or folder
// that cannot be examined, with the OS reason.
std::vector<ResultFileTime> result_file_times(const std::filesystem::path& folder);

}  // namespace kexbench::report
