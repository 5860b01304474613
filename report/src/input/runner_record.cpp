#include "input/runner_record.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "input/result_file.hpp"

namespace kexbench::report {

std::optional<RunnerRecord> read_runner_record(const std::filesystem::path& folder) {
    const std::filesystem::path path = folder / kRunnerFileName;
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw InputError(path.string() + ": cannot open: " + std::strerror(errno));
    }
    const formats::RunnerFields fields = formats::parse_runner_text(read_regular_file(path));
    RunnerRecord record{fields.schedule, fields.a_first_in_odd_rounds(), fields.sides, {}};
    if (record.sides.empty()) record.sides = {"a", "b"};
    for (const std::string& problem : fields.problems)
        record.problems.push_back(path.string() + ": " + problem);
    return record;
}

}  // namespace kexbench::report
