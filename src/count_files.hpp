// One party count's files, "<N>.readings.txt" and "<N>.txt", written as a pair: both land or
// neither does, so a folder never holds one without the other from the same sweep.
#pragma once

#include <cstdint>

#include "formats/readings_format.hpp"
#include "replaced_file.hpp"

namespace kexbench::bench {

// The first `runs` runs; without readings (nullptr) only "<N>.txt". On failure the result names
// the file that failed and neither new file is left; an earlier pair stays as it was unless a
// rename itself failed.
NamedReplaceResult write_count_files(int party_count, const std::uint64_t* cycle_results,
                                     const kexbench::formats::RunReading* readings, int runs,
                                     StreamOpener open_stream = open_write_stream);

}  // namespace kexbench::bench
