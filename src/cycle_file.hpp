// Writes one party count's per-run cycle windows to "<N>.txt" in the working directory, as
// "%lu," items, replacing the file as a whole: a reader sees the old file or the complete new one.
#pragma once

#include <cstdint>
#include <cstdio>

struct cycle_file_result {
    char name[10];  // "3.txt" ... "20.txt"
    bool ok;
    const char* failed_step;  // "create" or "write" when !ok
    int os_error;             // errno of the failed step
};

// How the descriptor of the file being written becomes a stream; the default is fdopen. The
// stream owns the descriptor. Tests pass streams that fail at a chosen step.
using cycle_stream_opener = std::FILE* (*)(int fd);
std::FILE* open_cycle_stream(int fd);

// The values go to a temporary file next to "<N>.txt" that is renamed over it once every write,
// the flush, the sync and the close have succeeded; on failure the temporary file is removed and
// an earlier "<N>.txt" stays as it was. A name taken by a device or pipe is written in place.
cycle_file_result write_cycle_file(int party_count, const std::uint64_t* cycle_results,
                                   cycle_stream_opener open_stream = open_cycle_stream);
