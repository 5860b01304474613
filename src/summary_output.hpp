// The benchmark's standard-output lines: the "Wrote to" line and the per-count summary block.
// The printers return false on a write error (errno says why); report_stdout_failure explains it.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sweep_plan.hpp"

namespace kexbench::bench {

struct SummaryBlock {
    int parties;
    double time_total;          // CPU seconds of this party count's runs
    std::int64_t cycles_total;  // cycles of every run of the sweep so far
    int runs = RUNS;            // of this count: Avg is time_total / runs
    // Of the whole sweep: COV is cycles_total / sweep_runs.
    int sweep_runs = (kLastPartyCount - kFirstPartyCount + 1) * RUNS;
};

bool print_wrote_line(std::FILE* out, const char* file_name);
bool print_summary_block(std::FILE* out, const SummaryBlock& block);

// After a failed write to standard output: says why on stderr (from errno); returns exit status 1.
int report_stdout_failure();

}  // namespace kexbench::bench
