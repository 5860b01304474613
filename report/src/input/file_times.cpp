#include "file_times.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "result_dir.hpp"

namespace kexbench::report {

std::vector<ResultFileTime> result_file_times(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) throw InputError(folder.string() + ": cannot open folder: " + error.message());
    std::vector<ResultFileTime> times;
    for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) break;
        const std::filesystem::path& path = entries->path();
        const auto parties = party_count_from_file_name(path.filename().string());
        if (!parties) continue;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            throw InputError(path.string() + ": cannot examine: " + std::strerror(errno));
        const auto since_epoch = std::chrono::seconds(info.st_mtim.tv_sec) +
                                 std::chrono::nanoseconds(info.st_mtim.tv_nsec);
        times.push_back({*parties, path, FileTime(since_epoch)});
    }
    if (error) throw InputError(folder.string() + ": cannot list folder: " + error.message());
    std::sort(times.begin(), times.end(), [](const ResultFileTime& x, const ResultFileTime& y) {
        return x.parties < y.parties;
    });
    return times;
}

}  // namespace kexbench::report
