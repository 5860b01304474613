#include "readings_file.hpp"

#include "formats/readings_format.hpp"
#include "party.hpp"

std::string format_readings_line(const core_clock_readings& readings) {
    return kexbench::formats::format_readings_line({readings.chain_ticks, readings.canary_ticks,
                                                    readings.reference_ticks,
                                                    readings.run_cpu_microseconds});
}

bool put_readings_lines(std::FILE* file, const core_clock_readings* readings) {
    for (int i = 0; i < RUNS; ++i) {
        if (std::fputs(format_readings_line(readings[i]).c_str(), file) < 0) return false;
    }
    return true;
}

readings_file_result write_readings_file(int party_count, const core_clock_readings* readings,
                                         stream_opener open_stream) {
    return replace_named_file(
        kexbench::formats::readings_file_name(static_cast<unsigned>(party_count)),
        [readings](std::FILE* file) { return put_readings_lines(file, readings); }, open_stream);
}
