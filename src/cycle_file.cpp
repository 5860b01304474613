#include "cycle_file.hpp"

#include <cinttypes>

#include "party.hpp"

cycle_file_result write_cycle_file(int party_count, const std::uint64_t* cycle_results,
                                   stream_opener open_stream) {
    cycle_file_result result{};
    std::snprintf(result.name, sizeof result.name, "%d.txt", party_count);
    const replace_result replaced = replace_file(
        result.name,
        [cycle_results](std::FILE* file) {
            for (int i = 0; i < RUNS; ++i) {
                if (std::fprintf(file, "%" PRIu64 ",", cycle_results[i]) < 0) return false;
            }
            return true;
        },
        open_stream);
    result.ok = replaced.ok;
    result.failed_step = replaced.failed_step;
    result.os_error = replaced.os_error;
    return result;
}
