// Writes one party count's per-run cycle windows to "<N>.txt" in the working directory,
// as "%lu," items; every step is checked and a failure names the step and the OS reason.
#pragma once

#include <cstdint>

struct cycle_file_result {
    char name[10];  // "3.txt" ... "20.txt"
    bool ok;
    const char* failed_step;  // "create", "write" or "close" when !ok
    int os_error;             // errno of the failed step
};

cycle_file_result write_cycle_file(int party_count, const std::uint64_t* cycle_results);
