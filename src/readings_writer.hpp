// Writes one party count's core-clock readings to "<N>.readings.txt" beside "<N>.txt": one line
// per run in run order, as formats/readings_format.hpp writes and reads it, replaced as a whole
// like the result files.
#pragma once

#include <cstdio>

#include "formats/readings_format.hpp"
#include "party.hpp"
#include "replaced_file.hpp"

namespace kexbench::bench {

using ReadingsFileResult = NamedReplaceResult;  // named "3.readings.txt" ... "20.readings.txt"

// The file's content: the first `runs` lines. False at the first failed write.
bool put_readings_lines(std::FILE* file, const kexbench::formats::RunReading* readings,
                        int runs = RUNS);

// `runs` lines, through replace_file: on failure an earlier file of that name stays as it was.
ReadingsFileResult write_readings_file(int party_count,
                                       const kexbench::formats::RunReading* readings,
                                       StreamOpener open_stream = open_write_stream,
                                       int runs = RUNS);

}  // namespace kexbench::bench
