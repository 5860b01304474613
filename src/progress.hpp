// A progress line on a terminal's stderr, rewritten in place between runs: party count, run,
// elapsed time and time left, estimated by work done (a run of N parties costs about N x N).
#pragma once

#include <cstdio>
#include <string>

#include "sweep_plan.hpp"

namespace kexbench::bench {

struct progress_meter {
    std::FILE* out;
    bool enabled;  // only when stderr is a terminal
    double start_seconds;
    double last_update_seconds;
    bool line_shown;
    sweep_plan plan;  // the counts and runs the estimate and the line count with
};

progress_meter progress_start(std::FILE* out, bool enabled, const sweep_plan& plan = full_sweep());
// Call between runs only: runs_done runs of the current party count are complete.
void progress_after_run(progress_meter& meter, int parties, int runs_done);
// Erases the line, so that what follows on the terminal starts on a clean line.
void progress_clear(progress_meter& meter);

// Work of the sweep in units of one party's share of one run, counted from its start.
double sweep_work_done(int parties, int runs_done, const sweep_plan& plan = full_sweep());
double sweep_work_total(const sweep_plan& plan = full_sweep());
double estimate_seconds_left(double elapsed_seconds, double work_done, double work_total);
std::string format_progress_line(int parties, int runs_done, double elapsed_seconds,
                                 double seconds_left, int runs_per_count = RUNS);

}  // namespace kexbench::bench
