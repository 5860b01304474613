/*
 * Each reading becomes one text line in the fill step of a whole-file replacement, so a failed
 * write reaches the caller as a failed result.
 */
#include "readings_writer.hpp"

#include "party.hpp"

namespace kexbench::bench {

bool put_readings_lines(std::FILE* file, const kexbench::formats::RunReading* readings, int runs) {
    for (int i = 0; i < runs; ++i) {
        if (std::fputs(kexbench::formats::format_readings_line(readings[i]).c_str(), file) < 0)
            return false;
    }
    return true;
}

ReadingsFileResult write_readings_file(int party_count,
                                       const kexbench::formats::RunReading* readings,
                                       StreamOpener open_stream, int runs) {
    // The lambda captures the array by pointer, which is enough because the fill runs before
    // replace_named_file returns.
    return replace_named_file(
        kexbench::formats::readings_file_name(static_cast<unsigned>(party_count)),
        [readings, runs](std::FILE* file) { return put_readings_lines(file, readings, runs); },
        open_stream);
}

}  // namespace kexbench::bench
