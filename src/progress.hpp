// A progress line on a terminal's stderr, rewritten in place between runs: party count, run,
// elapsed time and time left, estimated by work done (a run of N parties costs about N x N).
#pragma once

#include <cstdio>
#include <string>

#include "sweep_plan.hpp"

namespace kexbench::bench {

struct ProgressMeter {
    std::FILE* out;
    bool enabled;  // only when stderr is a terminal
    double start_seconds;
    double last_update_seconds;
    bool line_shown;
    SweepPlan plan;  // the counts and runs the estimate and the line count with
};

ProgressMeter progress_start(std::FILE* out, bool enabled, const SweepPlan& plan = full_sweep());
// Call between runs only: runs_done runs of the current party count are complete.
void progress_after_run(ProgressMeter& meter, int parties, int runs_done);
// Erases the line, so that what follows on the terminal starts on a clean line.
void progress_clear(ProgressMeter& meter);

// Work of the sweep in units of one party's share of one run, counted from its start.
double sweep_work_done(int parties, int runs_done, const SweepPlan& plan = full_sweep());
double sweep_work_total(const SweepPlan& plan = full_sweep());
double estimate_seconds_left(double elapsed_seconds, double work_done, double work_total);
std::string format_progress_line(int parties, int runs_done, double elapsed_seconds,
                                 double seconds_left, int runs_per_count = RUNS);

}  // namespace kexbench::bench
