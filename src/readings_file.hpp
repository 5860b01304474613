// Writes one party count's core-clock readings to "<N>.readings.txt" beside "<N>.txt": one line
// per run in run order, "CHAIN_TICKS CANARY_TICKS REFERENCE_TICKS\n", replaced as a whole like the
// result files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "core_clock.hpp"
#include "replaced_file.hpp"

using readings_file_result = named_replace_result;  // named "3.readings.txt" ... "20.readings.txt"

// "51234 9470 12830\n"
std::string format_readings_line(const core_clock_readings& readings);

// The file's content: RUNS lines. False at the first failed write.
bool put_readings_lines(std::FILE* file, const core_clock_readings* readings);

// RUNS lines, through replace_file: on failure an earlier file of that name stays as it was.
readings_file_result write_readings_file(int party_count, const core_clock_readings* readings,
                                         stream_opener open_stream = open_write_stream);
