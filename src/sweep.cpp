#include "sweep.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include "count_files.hpp"
#include "cycle_counter.hpp"
#include "formats/readings_format.hpp"
#include "party.hpp"
#include "summary_output.hpp"

namespace kexbench::bench {

namespace {

constexpr double kCpuClockTicksPerSecond = 1000000.0;

// Process CPU time in microseconds (clock() counts CLOCK_PROCESS_CPUTIME_ID in microseconds).
std::int64_t process_cpu_microseconds() { return static_cast<std::int64_t>(std::clock()); }

int stop_for(ProgressMeter& progress, const TurnOutcome& outcome) {
    progress_clear(progress);
    std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return 1;
}

}  // namespace

SweepHooks taking_turns(TurnTaker& turns, SweepHooks hooks) {
    hooks.wait_for_turn = [&turns] { return turns.take(); };
    hooks.give_turn = [&turns](bool last_run_of_sweep) { return turns.give(last_run_of_sweep); };
    return hooks;
}

std::string preempted_runs_warning(const PreemptedRuns& tally) {
    if (tally.runs == 0) return {};
    return "kexbench: warning: " + std::to_string(tally.runs) + " run" +
           (tally.runs == 1 ? " was" : "s were") + " preempted (at N = " + tally.party_counts +
           "): another process or the host took the CPU from the run or its reference, so their "
           "ticks include its time; "
           "kexbench-report leaves them out of core-cycle figures. Keep the sweep's CPU to "
           "itself (taskset, and nothing else pinned there)";
}

int run_sweep(ProgressMeter& progress, const SweepHooks& hooks, PreemptedRuns* tally,
              const SweepPlan& plan) {
    std::int64_t cycles_total = 0;
    static std::uint64_t cycle_results[RUNS];
    static kexbench::formats::RunReading readings[RUNS];
    const int runs = plan.runs;

    for (const int parties : plan.party_counts) {
        double time_total = 0.0;
        std::uint64_t preempted = 0;
        try {
            for (int i = 0; i < runs; ++i) {
                if (hooks.wait_for_turn) {
                    const TurnOutcome turn = hooks.wait_for_turn();
                    if (!turn.ok) return stop_for(progress, turn);
                }
                if (hooks.read_core_clock) readings[i] = hooks.read_core_clock();
                const std::int64_t t0 = process_cpu_microseconds();
                const std::uint64_t c0 = cycle_count();
                run_protocol(parties, cycle_results, i);
                const std::uint64_t c1 = cycle_count();
                cycles_total += static_cast<std::int64_t>(c1 - c0);
                const std::int64_t t1 = process_cpu_microseconds();
                time_total += static_cast<double>(t1 - t0) / kCpuClockTicksPerSecond;
                if (hooks.read_reference) readings[i].reference_ticks = hooks.read_reference();
                // After the reference, outside every window: its CPU time tells whether it
                // shared the CPU, as the run's does for the run.
                const std::int64_t t2 = process_cpu_microseconds();
                if (hooks.read_core_clock) {
                    const auto run_cpu_microseconds = static_cast<std::uint64_t>(t1 - t0);
                    const auto reference_cpu_microseconds = static_cast<std::uint64_t>(t2 - t1);
                    // Set for every run, so that every line has the CPU-time columns.
                    readings[i].cpu_microseconds = run_cpu_microseconds;
                    readings[i].reference_cpu_microseconds = reference_cpu_microseconds;
                    using kexbench::formats::run_preempted;
                    if (tally && tally->tsc_hz > 0 &&
                        (run_preempted(cycle_results[i], run_cpu_microseconds, tally->tsc_hz) ||
                         (hooks.read_reference &&
                          run_preempted(readings[i].reference_ticks, reference_cpu_microseconds,
                                        tally->tsc_hz))))
                        ++preempted;
                }
                progress_after_run(progress, parties, i + 1);
                // The last run of a count keeps the turn until its file and summary are out.
                if (hooks.give_turn && i < runs - 1) {
                    const TurnOutcome turn = hooks.give_turn(false);
                    if (!turn.ok) return stop_for(progress, turn);
                }
            }
        } catch (const std::bad_alloc&) {
            progress_clear(progress);
            std::fprintf(stderr, "kexbench: out of memory in a run with %d parties; stopping\n",
                         parties);
            return 1;
        }

        progress_clear(progress);
        if (preempted > 0) {
            tally->runs += preempted;
            if (!tally->party_counts.empty()) tally->party_counts += ", ";
            tally->party_counts += std::to_string(parties);
        }
        // Both files or neither: a folder whose "<N>.txt" is new has that sweep's readings too.
        const NamedReplaceResult file = write_count_files(
            parties, cycle_results, hooks.read_core_clock ? readings : nullptr, runs);
        if (!file.ok) {
            std::fprintf(stderr, "kexbench: cannot %s %s: %s\n", file.failed_step, file.name,
                         std::strerror(file.os_error));
            return 1;
        }
        // Flushed per block, so that a pipe into tee shows each count as it finishes.
        if (!print_wrote_line(stdout, file.name) ||
            !print_summary_block(stdout,
                                 {parties, time_total, cycles_total, runs, plan.total_runs()}) ||
            std::fflush(stdout) != 0) {
            return report_stdout_failure();
        }
        if (hooks.give_turn) {
            const TurnOutcome turn = hooks.give_turn(parties == plan.last_count());
            if (!turn.ok) return stop_for(progress, turn);
        }
    }
    return 0;
}

}  // namespace kexbench::bench
