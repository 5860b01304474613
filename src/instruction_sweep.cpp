#include "instruction_sweep.hpp"

#include <valgrind/callgrind.h>
#include <valgrind/valgrind.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "formats/instructions_format.hpp"
#include "party.hpp"
#include "summary_output.hpp"
#include "sweep.hpp"
#include "window_marks.hpp"

namespace kexbench::bench {

namespace {

// The label of the window being counted, set between runs so that the closing mark only passes
// a pointer.
char window_label[64] = "";

// Not inlined into run_protocol: the requests stay a handful of instructions on either side.
[[gnu::noinline]] void zero_counters() { CALLGRIND_ZERO_STATS; }
[[gnu::noinline]] void dump_counters() { CALLGRIND_DUMP_STATS_AT(window_label); }

void label_next_window(int parties, int run) {
    const std::string label = kexbench::formats::window_dump_label(static_cast<unsigned>(parties),
                                                                   static_cast<unsigned>(run));
    std::snprintf(window_label, sizeof window_label, "%s", label.c_str());
}

}  // namespace

bool running_under_valgrind() { return RUNNING_ON_VALGRIND != 0; }

std::string not_under_valgrind_text() {
    return "kexbench: --count-instructions counts under Valgrind's callgrind, and this process is "
           "not running under Valgrind.\n"
           "Run it as: LD_BIND_NOW=1 valgrind --tool=callgrind --combine-dumps=yes "
           "--callgrind-out-file=callgrind.out kexbench --count-instructions --runs 10\n"
           "(or scripts/count-instructions.sh EXE OUT, which also writes the files). "
           "Valgrind is installed by: sudo apt-get install valgrind\n";
}

void count_windows_with_callgrind() { current_window_marks = {zero_counters, dump_counters}; }

int run_instruction_sweep(const SweepPlan& plan) {
    static std::uint64_t cycle_results[RUNS];
    const int runs = plan.runs;
    count_windows_with_callgrind();
    for (const int parties : plan.party_counts) {
        try {
            for (int i = 0; i < runs; ++i) {
                label_next_window(parties, i);
                run_protocol(parties, cycle_results, i);
            }
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "kexbench: out of memory in a run with %d parties; stopping\n",
                         parties);
            return 1;
        }
        if (std::printf("Counted %d parties, %d runs\n", parties, runs) < 0 ||
            std::fflush(stdout) != 0) {
            return report_stdout_failure();
        }
    }
    current_window_marks = no_window_marks();
    return 0;
}

}  // namespace kexbench::bench
