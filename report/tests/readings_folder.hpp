// A synthetic sweep (core_readings.hpp) written as kexbench writes a folder: <N>.txt and
// <N>.readings.txt per count, beside a given context.txt. Offers write_readings_folder().
#pragma once

#include <string>

#include "core_readings.hpp"
#include "formats/readings_format.hpp"
#include "temp_dir.hpp"

namespace kexbench::report::testing {

inline void write_readings_folder(const TempDir& dir, const std::string& folder,
                                  const ReadingsSweep& sweep, const std::string& context) {
    for (const PartyResult& result : sweep.sweep.results) {
        std::string values, lines;
        for (const std::uint64_t value : result.cycles) values += std::to_string(value) + ',';
        dir.write(folder + "/" + std::to_string(result.parties) + ".txt", values);
        for (const RunReading& r : sweep.readings.at(result.parties))
            lines += formats::format_readings_line(r);
        dir.write(folder + "/" + std::to_string(result.parties) + ".readings.txt", lines);
    }
    dir.write(folder + "/context.txt", context);
}

}  // namespace kexbench::report::testing
