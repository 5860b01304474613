#include "cycle_file.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "party.hpp"

cycle_file_result write_cycle_file(int party_count, const std::uint64_t* cycle_results) {
    cycle_file_result result{};
    std::snprintf(result.name, sizeof result.name, "%d.txt", party_count);

    std::FILE* file = std::fopen(result.name, "w");
    if (file == nullptr) {
        result.failed_step = "create";
        result.os_error = errno;
        return result;
    }
    for (int i = 0; i < RUNS; ++i) {
        if (std::fprintf(file, "%" PRIu64 ",", cycle_results[i]) < 0) {
            result.failed_step = "write";
            result.os_error = errno;
            std::fclose(file);
            return result;
        }
    }
    // Buffered data reaches the disk only here, so a full disk shows up at the close.
    if (std::fclose(file) != 0) {
        result.failed_step = "write";
        result.os_error = errno;
        return result;
    }
    result.ok = true;
    return result;
}
