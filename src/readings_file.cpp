#include "readings_file.hpp"

#include "party.hpp"

bool put_readings_lines(std::FILE* file, const kexbench::formats::RunReading* readings) {
    for (int i = 0; i < RUNS; ++i) {
        if (std::fputs(kexbench::formats::format_readings_line(readings[i]).c_str(), file) < 0)
            return false;
    }
    return true;
}

readings_file_result write_readings_file(int party_count,
                                         const kexbench::formats::RunReading* readings,
                                         stream_opener open_stream) {
    return replace_named_file(
        kexbench::formats::readings_file_name(static_cast<unsigned>(party_count)),
        [readings](std::FILE* file) { return put_readings_lines(file, readings); }, open_stream);
}
