/*
 * Reads a file's modification time through stat(), which follows symbolic links, so a link yields
 * its target's time.
 */
#include "input/file_times.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "input/result_file.hpp"

namespace kexbench::report {

FileTime modification_time(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0)
        throw InputError(file.string() + ": cannot examine: " + std::strerror(errno));
    // Both parts are integer durations, so no nanosecond is rounded away.
    return FileTime(std::chrono::seconds(info.st_mtim.tv_sec) +
                    std::chrono::nanoseconds(info.st_mtim.tv_nsec));
}

}  // namespace kexbench::report
