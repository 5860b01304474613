// The instruction-counting sweep (--count-instructions): the plan's party counts (3 to 20 unless
// --counts), its runs each, under Valgrind's callgrind, every stored window dumped under its label.
#pragma once

#include <string>

#include "sweep_plan.hpp"

namespace kexbench::bench {

// Whether the process runs under Valgrind, and the message for when it does not.
bool running_under_valgrind();
std::string not_under_valgrind_text();

// The marks at the window's edges under callgrind: zero its counters, then dump them under the
// label of the run that just ended (window_dump_label).
void count_windows_with_callgrind();

// Runs the sweep with the callgrind marks; per count one line "Counted N parties, R runs".
// Returns the exit status (0 when complete).
int run_instruction_sweep(const SweepPlan& plan);

}  // namespace kexbench::bench
