// kexbench: what an N-party pairwise X25519 key setup costs, for N = 3 to 20.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <new>
#include <optional>
#include <string>

#include "command_line.hpp"
#include "context_file.hpp"
#include "context_gathering.hpp"
#include "core_clock_probe.hpp"
#include "instruction_sweep.hpp"
#include "out_of_memory.hpp"
#include "progress.hpp"
#include "reference_exchange.hpp"
#include "summary_output.hpp"
#include "sweep.hpp"
#include "turn_taking.hpp"
#include "wall_clock.hpp"

namespace kexbench::bench {
namespace {

int print_and_exit(const std::string& text) {
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        return report_stdout_failure();
    }
    return 0;
}

int print_context_file_failure(const ContextFileResult& result) {
    std::fprintf(stderr, "%s\n", context_file_failure_message(result).c_str());
    return 1;
}

// The counts need no counter frequency, readings or turns; context.txt still says what was built
// and where, beside the counts, without the readings' keys (none are taken).
int count_instructions(const SweepPlan& plan) {
    GatheredContext context = gather_context();
    record_plan(context, plan);
    const ContextFileResult header = write_context_header(context);
    if (!header.ok) return print_context_file_failure(header);
    const int status = run_instruction_sweep(plan);
    if (status != 0) return status;
    const ContextFileResult finished = append_finished_line(sweep_end_seconds());
    if (!finished.ok) return print_context_file_failure(finished);
    return 0;
}

int run(int argc, char** argv) {
    const ActionChoice choice = choose_action(argc, argv);
    switch (choice.action) {
        case ProgramAction::show_help:
            return print_and_exit(help_text());
        case ProgramAction::show_version:
            return print_and_exit(version_text());
        case ProgramAction::refuse_argument:
            std::fputs(choice.refusal.c_str(), stderr);
            return 2;
        case ProgramAction::count_instructions:
            if (!running_under_valgrind()) {
                std::fputs(not_under_valgrind_text().c_str(), stderr);
                return 1;
            }
            return count_instructions(choice.plan);
        case ProgramAction::sweep:
            break;
    }

    const CanarySupport canary = detect_canary();
    SweepHooks hooks;
    hooks.read_core_clock = [available = canary.available] {
        return take_core_clock_readings(available);
    };
    hooks.read_reference = time_reference_exchange;
    std::optional<TurnTaker> turns;
    if (choice.take_turns) {
        // A partner that has gone shows as EPIPE on the next write, which names it, instead of
        // a silent death by signal.
        std::signal(SIGPIPE, SIG_IGN);
        turns.emplace(*choice.take_turns, kTurnTimeoutMilliseconds, choice.turn_sides);
        hooks = taking_turns(*turns, hooks);
        // The counter-frequency probe and context.txt are work between runs too: done while
        // holding the turn, so that they never share the CPU with the partner's runs.
        const TurnOutcome first_turn = turns->take();
        if (!first_turn.ok) {
            std::fprintf(stderr, "%s\n", first_turn.message.c_str());
            return 1;
        }
    }

    // The context goes to stderr, so that stdout stays the pure summary.
    GatheredContext context = gather_context();
    context.recorded.take_turns = turns.has_value();
    record_plan(context, choice.plan);
    record_readings_setup(context, canary);
    std::fputs(format_gathered_context(context).c_str(), stderr);
    for (const std::string& warning : context_warnings(context)) {
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    std::fputc('\n', stderr);

    const ContextFileResult header = write_context_header(context);
    if (!header.ok) return print_context_file_failure(header);

    ProgressMeter progress = progress_start(stderr, isatty(STDERR_FILENO) == 1, choice.plan);
    PreemptedRuns preempted{context.tsc_hz, 0, {}};
    const int status = run_sweep(progress, hooks, &preempted, choice.plan);
    if (status != 0) return status;  // no "finished:" line: the sweep is incomplete
    if (const std::string warning = preempted_runs_warning(preempted); !warning.empty())
        std::fprintf(stderr, "%s\n", warning.c_str());

    const ContextFileResult finished = append_finished_line(sweep_end_seconds());
    if (!finished.ok) return print_context_file_failure(finished);
    return 0;
}

}  // namespace
}  // namespace kexbench::bench

int main(int argc, char** argv) {
    // The sweep reports which party count ran out of memory; this catches the rest (start-up),
    // and the terminate handler what a noexcept function let through.
    kexbench::bench::stop_with_message_when_terminate_sees_bad_alloc();
    try {
        return kexbench::bench::run(argc, argv);
    } catch (const std::bad_alloc&) {
        kexbench::bench::report_out_of_memory();
        return 1;
    }
}
