// Writes one party count's per-run cycle windows to "<N>.txt" in the working directory, as
// "%lu," items, replacing the file as a whole: a reader sees the old file or the complete new one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "replaced_file.hpp"

struct cycle_file_result {
    char name[10];  // "3.txt" ... "20.txt"
    bool ok;
    const char* failed_step;  // "create" or "write" when !ok
    int os_error;             // errno of the failed step
};

// Replaced through replace_file: a temporary file next to "<N>.txt", renamed over it once
// complete; on failure an earlier "<N>.txt" stays as it was.
cycle_file_result write_cycle_file(int party_count, const std::uint64_t* cycle_results,
                                   stream_opener open_stream = open_write_stream);
