// Writes one party count's per-run cycle windows to "<N>.txt" in the working directory, as
// "%lu," items, replacing the file as a whole: a reader sees the old file or the complete new one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "party.hpp"
#include "replaced_file.hpp"

namespace kexbench::bench {

using CycleFileResult = NamedReplaceResult;  // named "3.txt" ... "20.txt"

// Replaced through replace_file: a temporary file next to "<N>.txt", renamed over it once
// complete; on failure an earlier "<N>.txt" stays as it was.
// The file's content: the first `runs` values as "%lu," items. False at the first failed write.
bool put_cycle_values(std::FILE* file, const std::uint64_t* cycle_results, int runs = RUNS);

CycleFileResult write_cycle_file(int party_count, const std::uint64_t* cycle_results,
                                 StreamOpener open_stream = open_write_stream, int runs = RUNS);

}  // namespace kexbench::bench
